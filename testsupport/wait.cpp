/*
 * Polls for a condition and reads the state and number of this process's threads from
 * /proc/self/task, where each thread has a directory named by its id.
 */
#include "test_wait.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

bool dravik_test::eventually(const std::function<bool()>& i_condition, int i_ms) {
  const auto l_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(i_ms);
  while (!i_condition()) {
    if (std::chrono::steady_clock::now() >= l_deadline) return i_condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

pid_t dravik_test::threadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

bool dravik_test::threadAsleep(pid_t i_thread) {
  // "<tid> (<name>) <state> ...": the name may hold spaces and parentheses, the state follows
  // the last ')'.
  std::ifstream l_file("/proc/self/task/" + std::to_string(i_thread) + "/stat");
  const std::string l_stat((std::istreambuf_iterator<char>(l_file)),
                           std::istreambuf_iterator<char>());
  const size_t l_end = l_stat.rfind(')');
  // In "12 (a) b) S 1" the last ')' is at 8 and the state at 10. A thread that has ended leaves no
  // text to read and gives false.
  return l_end != std::string::npos && l_end + 2 < l_stat.size() && l_stat[l_end + 2] == 'S';
}

int dravik_test::threadCount() {
  int l_count = 0;
  DIR* l_tasks = opendir("/proc/self/task");
  if (!l_tasks) return -1;
  // The entries "." and ".." are not threads.
  while (dirent* l_entry = readdir(l_tasks))
    if (l_entry->d_name[0] != '.') l_count++;
  closedir(l_tasks);
  return l_count;
}
