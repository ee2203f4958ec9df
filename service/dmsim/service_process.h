// trelm_service run as a program from a folder of its own: a copy of the program beside the
// configuration that points it at a simulated Device Manager, ended by SIGTERM as systemd
// ends it. The caller sets the rest of its environment (scanner, scenario, log levels) first.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>

namespace dmsim {

// The Device Manager's port and the service's three server ports.
struct ServicePorts {
  int m_dm = -1;
  int m_xml = -1;
  int m_video = -1;
  int m_sample = -1;
};

// Four ports that were free a moment ago (freePort).
ServicePorts freeServicePorts();

class ServiceProcess {
 public:
  // Creates i_dir with a copy of i_program and its "dravik-trelm_config.xml" (all on
  // 127.0.0.1).
  ServiceProcess(const std::string& i_program, const std::string& i_dir,
                 const ServicePorts& i_ports);
  virtual ~ServiceProcess();
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  // Runs the copy with this process's environment, its output in i_output; the child's pid.
  pid_t spawn(const std::string& i_output);
  // spawn into "service.out" of the folder; the pid is kept for stop.
  void start();
  // Sends i_signal and waits up to i_waitMs for the end: the wait status, or -1 when nothing was
  // running or it had to be killed (SIGKILL after the wait).
  int end(int i_signal, int i_waitMs);
  // SIGTERM, as the service manager stops the service.
  int stop(int i_waitMs = 15000) { return end(SIGTERM, i_waitMs); }
  pid_t pid() const { return m_pid; }
  const std::string& dir() const { return m_dir; }
  std::string outputPath() const { return m_dir + "/service.out"; }

 private:
  std::string m_dir;
  std::string m_program;
  pid_t m_pid = -1;
};

}  // namespace dmsim
