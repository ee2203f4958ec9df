// Runs systemctl without a shell: the arguments go to the program as they stand. A run is
// watched without blocking, so that the window's main loop goes on while systemctl works.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The program run: $DRAVIK_SYSTEMCTL when set (tests put a fake there), else /bin/systemctl.
std::string systemctlPath();

constexpr size_t g_u_maxSystemctlOutput = 256;

// One run of systemctl. Its result: the exit status (0 to 255), 256 + the signal number when
// it was killed, or -errno when it could not be started. Of its standard output the first
// g_u_maxSystemctlOutput bytes are kept, the rest is drained so that it never blocks on a
// full pipe.
class SystemctlProcess {
 public:
  SystemctlProcess() = default;
  // A child still running is left to finish on its own.
  ~SystemctlProcess();
  SystemctlProcess(const SystemctlProcess&) = delete;
  SystemctlProcess& operator=(const SystemctlProcess&) = delete;

  // Starts systemctl with i_args; false, the run then finished with its error, when it could
  // not be started.
  bool start(const std::vector<std::string>& i_args);
  // Takes in what the child wrote and looks whether it ended, without waiting; true once the
  // run has finished.
  bool finished();
  int result() const { return m_result; }
  const std::string& output() const { return m_output; }

 private:
  void readOutput();
  void closeOutput();

  pid_t m_pid = -1;
  int m_outputFd = -1;
  int m_result = -1;
  std::string m_output;
};
