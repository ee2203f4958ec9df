/*
 * Sets up a folder with a runnable copy of a program and its configuration, then runs and ends
 * that copy as a child process. The constructor writes the files, start keeps the child's pid in
 * m_pid, and end signals that child, collects its status and clears m_pid. The destructor goes
 * through the same path, so a started child does not outlive its object.
 */
#include "service_process.h"

#include "dm_sim.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

extern char** environ;

namespace dmsim {

ServicePorts freeServicePorts() {
  ServicePorts l_ports;
  l_ports.m_dm = freePort();
  l_ports.m_xml = freePort();
  l_ports.m_video = freePort();
  l_ports.m_sample = freePort();
  return l_ports;
}

ServiceProcess::ServiceProcess(const std::string& i_program, const std::string& i_dir,
                               const ServicePorts& i_ports)
    : m_dir(i_dir), m_program(i_dir + "/trelm_service") {
  mkdir(m_dir.c_str(), 0700);
  std::ifstream l_source(i_program, std::ios::binary);
  // The temporary stream closes at the end of the statement; Linux refuses to execute a file that
  // is still open for writing.
  std::ofstream(m_program, std::ios::binary) << l_source.rdbuf();
  chmod(m_program.c_str(), 0700);
  std::ofstream(m_dir + "/dravik-trelm_config.xml")
      << "<Configuration><Trelm Address=\"127.0.0.1\" XmlSocketServerPort=\"" << i_ports.m_xml
      << "\" VideoSocketServerPort=\"" << i_ports.m_video << "\" SampleSocketServerPort=\""
      << i_ports.m_sample << "\"/><DM Address=\"127.0.0.1\" DMSocketPort=\"" << i_ports.m_dm
      << "\"/></Configuration>\n";
}

ServiceProcess::~ServiceProcess() { stop(); }

pid_t ServiceProcess::spawn(const std::string& i_output) {
  posix_spawn_file_actions_t l_actions;
  posix_spawn_file_actions_init(&l_actions);
  posix_spawn_file_actions_addopen(&l_actions, 1, i_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // The actions run in order, so standard error joins the file just opened as standard output.
  posix_spawn_file_actions_adddup2(&l_actions, 1, 2);
  const char* const l_argv[] = {m_program.c_str(), nullptr};
  pid_t l_pid = -1;
  if (posix_spawn(&l_pid, m_program.c_str(), &l_actions, nullptr, const_cast<char* const*>(l_argv),
                  environ) != 0) {
    l_pid = -1;
  }
  posix_spawn_file_actions_destroy(&l_actions);
  return l_pid;
}

// Overwrites m_pid, so end an earlier child first.
void ServiceProcess::start() { m_pid = spawn(outputPath()); }

int ServiceProcess::end(int i_signal, int i_waitMs) {
  if (m_pid <= 0) {
    return -1;
  }
  kill(m_pid, i_signal);
  int l_status = -1;
  const auto l_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(i_waitMs);
  pid_t l_ended = 0;
  // With WNOHANG, 0 means still running, so the child is polled every 10 ms until the deadline.
  while ((l_ended = waitpid(m_pid, &l_status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < l_deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (l_ended == 0) {
    kill(m_pid, SIGKILL);
    // SIGKILL cannot be caught, so this wait ends, and it leaves no zombie.
    waitpid(m_pid, nullptr, 0);
    l_status = -1;
  }
  // A second call then returns -1 instead of signalling a pid the system may have reused.
  m_pid = -1;
  return l_status;
}

}  // namespace dmsim
