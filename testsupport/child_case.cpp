/*
 * Runs one test case of the running program again in a child process with an edited environment
 * and waits for its exit code.
 */
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>

#include "test_env.h"

extern char** environ;

int dravik_test::runCaseInChild(const std::string& i_case, const std::vector<std::string>& i_add,
                                const std::vector<std::string>& i_drop) {
  std::string l_filter = "--gtest_filter=" + i_case;
  std::vector<std::string> l_added(i_add);
  std::vector<char*> l_envp;
  for (char** l_entry = environ; *l_entry; l_entry++) {
    // Keeps the parent's GoogleTest settings, such as sharding, away from the child.
    bool l_keep = strncmp(*l_entry, "GTEST_", 6) != 0;
    for (const std::string& l_prefix : i_drop)
      if (strncmp(*l_entry, l_prefix.c_str(), l_prefix.size()) == 0) l_keep = false;
    if (l_keep) l_envp.push_back(*l_entry);
  }
  // Added last and not filtered by i_drop, so a variable can be dropped and given anew; the
  // pointers lead into l_added, which outlives the spawn.
  for (std::string& l_entry : l_added) l_envp.push_back(&l_entry[0]);
  l_envp.push_back(nullptr);
  char l_self[] = "/proc/self/exe";
  char* l_argv[] = {l_self, &l_filter[0], nullptr};
  pid_t l_child = 0;
  if (posix_spawn(&l_child, l_self, nullptr, nullptr, l_argv, l_envp.data()) != 0) return -1;
  int l_status = 0;
  if (waitpid(l_child, &l_status, 0) != l_child) return -1;
  return WIFEXITED(l_status) ? WEXITSTATUS(l_status) : -1;
}
