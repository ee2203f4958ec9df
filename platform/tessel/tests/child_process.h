// A forked child that runs a function and reports through a pipe, for cross-process tests.
#pragma once

#include <sys/types.h>

#include <functional>

class ChildProcess {
 public:
  // i_body gets the write end of a pipe to the parent; the child ends with _exit(i_body(fd)).
  explicit ChildProcess(const std::function<int(int)>& i_body);
  ~ChildProcess();
  // Reads one byte the child sent; false on end of file.
  bool readByte(char* o_byte);
  // Waits for the child; its exit code, or -1 when it did not exit normally.
  int join();

 private:
  pid_t m_pid = -1;
  int m_fromChild = -1;
};

// Sends one byte to the parent.
void tellParent(int i_fd, char i_byte);
