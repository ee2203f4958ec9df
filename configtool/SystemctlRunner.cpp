#include "SystemctlRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace {

// Reads the child's output to its end, keeping the first bytes only: the rest is drained so
// that the child never blocks on a full pipe.
void readBounded(int i_fd, std::string* o_output) {
  char l_buffer[256];
  for (;;) {
    const ssize_t l_read = read(i_fd, l_buffer, sizeof l_buffer);
    if (l_read < 0 && errno == EINTR) continue;
    if (l_read <= 0) return;
    if (!o_output) continue;
    const size_t l_room = g_u_maxSystemctlOutput - o_output->size();
    o_output->append(l_buffer, static_cast<size_t>(l_read) < l_room ? static_cast<size_t>(l_read) : l_room);
  }
}

int waitChild(pid_t i_pid) {
  int l_status = 0;
  while (waitpid(i_pid, &l_status, 0) < 0) {
    if (errno != EINTR) return -errno;
  }
  if (WIFEXITED(l_status)) return WEXITSTATUS(l_status);
  if (WIFSIGNALED(l_status)) return 256 + WTERMSIG(l_status);
  return 256;
}

}  // namespace

std::string systemctlPath() {
  const char* l_path = getenv("DRAVIK_SYSTEMCTL");
  return l_path && *l_path ? l_path : "/bin/systemctl";
}

int runSystemctl(const std::vector<std::string>& i_args, std::string* o_output) {
  const std::string l_program = systemctlPath();
  std::vector<char*> l_argv;
  l_argv.push_back(const_cast<char*>(l_program.c_str()));
  for (const std::string& l_arg : i_args) l_argv.push_back(const_cast<char*>(l_arg.c_str()));
  l_argv.push_back(nullptr);

  int l_pipe[2];
  if (pipe2(l_pipe, O_CLOEXEC) != 0) return -errno;
  posix_spawn_file_actions_t l_actions;
  posix_spawn_file_actions_init(&l_actions);
  // Only the output is captured; the child's stdout goes to the pipe, stdin reads nothing.
  posix_spawn_file_actions_adddup2(&l_actions, l_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&l_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t l_pid = 0;
  const int l_spawn = posix_spawn(&l_pid, l_program.c_str(), &l_actions, nullptr, l_argv.data(), environ);
  posix_spawn_file_actions_destroy(&l_actions);
  close(l_pipe[1]);
  if (l_spawn != 0) {
    close(l_pipe[0]);
    return -l_spawn;
  }
  readBounded(l_pipe[0], o_output);
  close(l_pipe[0]);
  return waitChild(l_pid);
}
