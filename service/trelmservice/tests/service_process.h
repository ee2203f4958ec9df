// trelm_service as a program on the emulated scanner: a folder holding a copy of it, its
// configuration and a scenario, and the running copy.
#pragma once

#include <sys/types.h>

#include <string>

class ServiceProcess {
 public:
  ServiceProcess(const std::string& i_dir, int i_dmPort, int i_xmlPort, int i_videoPort,
                 int i_samplePort);
  virtual ~ServiceProcess();

  // Runs the program with its output in i_output; the child's pid.
  pid_t spawn(const std::string& i_output);
  void start();
  // Sends i_signal and waits at most i_ms for the end: the exit status as waitpid gives it, or
  // -1 when the program was still running (it is then killed).
  int end(int i_signal, int i_ms);
  // SIGTERM, as systemd stops the service; waits without a limit.
  void stop();
  pid_t pid() const { return m_pid; }
  const std::string& dir() const { return m_dir; }

  // Where the running program keeps its lock file and writes its log.
  static std::string lockPath();
  static std::string logPath();

 private:
  std::string m_dir;
  std::string m_program;
  pid_t m_pid = -1;
};

std::string readFile(const std::string& i_path);
// The last line of i_text that is not blank.
std::string lastLine(const std::string& i_text);
