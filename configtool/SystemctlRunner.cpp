#include "SystemctlRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace {

int resultOf(int i_status) {
  if (WIFEXITED(i_status)) return WEXITSTATUS(i_status);
  if (WIFSIGNALED(i_status)) return 256 + WTERMSIG(i_status);
  return 256;
}

}  // namespace

std::string systemctlPath() {
  const char* l_path = getenv("DRAVIK_SYSTEMCTL");
  return l_path && *l_path ? l_path : "/bin/systemctl";
}

SystemctlProcess::~SystemctlProcess() {
  closeOutput();
  // An ended child is reaped here; one still running is not waited for.
  if (m_pid > 0) waitpid(m_pid, nullptr, WNOHANG);
}

bool SystemctlProcess::start(const std::vector<std::string>& i_args) {
  closeOutput();
  m_pid = -1;
  m_output.clear();
  const std::string l_program = systemctlPath();
  std::vector<char*> l_argv;
  l_argv.push_back(const_cast<char*>(l_program.c_str()));
  for (const std::string& l_arg : i_args) l_argv.push_back(const_cast<char*>(l_arg.c_str()));
  l_argv.push_back(nullptr);

  int l_pipe[2];
  if (pipe2(l_pipe, O_CLOEXEC) != 0) {
    m_result = -errno;
    return false;
  }
  // Only this end is read without blocking; the child writes as to any pipe.
  fcntl(l_pipe[0], F_SETFL, fcntl(l_pipe[0], F_GETFL) | O_NONBLOCK);
  posix_spawn_file_actions_t l_actions;
  posix_spawn_file_actions_init(&l_actions);
  // Only the output is captured; the child's stdout goes to the pipe, stdin reads nothing.
  posix_spawn_file_actions_adddup2(&l_actions, l_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&l_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const int l_spawn =
      posix_spawn(&m_pid, l_program.c_str(), &l_actions, nullptr, l_argv.data(), environ);
  posix_spawn_file_actions_destroy(&l_actions);
  close(l_pipe[1]);
  m_outputFd = l_pipe[0];
  if (l_spawn != 0) {
    m_pid = -1;
    closeOutput();
    m_result = -l_spawn;
    return false;
  }
  return true;
}

bool SystemctlProcess::finished() {
  if (m_pid <= 0) return true;
  readOutput();
  int l_status = 0;
  const pid_t l_ended = waitpid(m_pid, &l_status, WNOHANG);
  if (l_ended == 0 || (l_ended < 0 && errno == EINTR)) return false;
  m_result = l_ended < 0 ? -errno : resultOf(l_status);
  m_pid = -1;
  // What it wrote before it ended; a descendant that still holds the pipe is not waited for.
  readOutput();
  closeOutput();
  return true;
}

void SystemctlProcess::readOutput() {
  char l_buffer[256];
  while (m_outputFd >= 0) {
    const ssize_t l_read = read(m_outputFd, l_buffer, sizeof l_buffer);
    if (l_read < 0 && errno == EINTR) continue;
    if (l_read < 0) return;  // nothing more for now
    if (l_read == 0) {
      closeOutput();
      return;
    }
    const size_t l_room = g_u_maxSystemctlOutput - m_output.size();
    m_output.append(l_buffer,
                    static_cast<size_t>(l_read) < l_room ? static_cast<size_t>(l_read) : l_room);
  }
}

void SystemctlProcess::closeOutput() {
  if (m_outputFd >= 0) close(m_outputFd);
  m_outputFd = -1;
}
