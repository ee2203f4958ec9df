/*
 * Forks a child that runs the given function, while the parent reads its bytes from a pipe and
 * collects its exit code.
 */
#include "child_process.h"

#include <sys/wait.h>
#include <unistd.h>

ChildProcess::ChildProcess(const std::function<int(int)>& i_body) {
  int l_pipe[2];
  if (pipe(l_pipe) != 0) return;
  m_pid = fork();
  if (m_pid == 0) {
    close(l_pipe[0]);
    // _exit skips the exit handlers and static destructors inherited from the parent, which would
    // otherwise run a second time in the child.
    _exit(i_body(l_pipe[1]));
  }
  // While the parent held this end open, readByte would never see the end of file after the
  // child's exit.
  close(l_pipe[1]);
  m_fromChild = l_pipe[0];
}

ChildProcess::~ChildProcess() {
  join();
  if (m_fromChild >= 0) close(m_fromChild);
}

bool ChildProcess::readByte(char* o_byte) { return read(m_fromChild, o_byte, 1) == 1; }

int ChildProcess::join() {
  if (m_pid <= 0) return -1;
  int l_status = 0;
  const pid_t l_pid = m_pid;
  // Cleared before waiting, so a second join, such as the destructor's, returns -1 at once.
  m_pid = -1;
  if (waitpid(l_pid, &l_status, 0) != l_pid || !WIFEXITED(l_status)) return -1;
  return WEXITSTATUS(l_status);
}

void tellParent(int i_fd, char i_byte) {
  if (write(i_fd, &i_byte, 1) != 1) _exit(99);
}
