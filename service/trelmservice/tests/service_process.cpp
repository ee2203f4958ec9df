/*
 * Sets up a folder for one run of the service, launches the copied program from it as a child
 * process and ends it by signal. The constructor has to come first, because it writes the files
 * and sets the environment that spawn hands to the child through environ. A child begun by start
 * is kept in m_pid, so end, stop and the destructor act on it; one begun by calling spawn directly
 * is the caller's to wait for. Both end and stop put m_pid back to -1, which makes a later stop or
 * the destructor do nothing.
 */
#include "service_process.h"

#include "test_env.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

ServiceProcess::ServiceProcess(const std::string& i_dir, int i_dmPort, int i_xmlPort,
                               int i_videoPort, int i_samplePort)
    : m_dir(i_dir) {
  mkdir(m_dir.c_str(), 0700);
  m_program = m_dir + "/trelm_service";
  std::ifstream l_source(TRELM_SERVICE_PROGRAM, std::ios::binary);
  std::ofstream(m_program, std::ios::binary) << l_source.rdbuf();
  // A file written by ofstream has no execute permission, so posix_spawn would refuse the copy
  // without this.
  chmod(m_program.c_str(), 0700);
  std::ofstream(m_dir + "/dravik-trelm_config.xml")
      << "<Configuration><Trelm Address=\"127.0.0.1\" XmlSocketServerPort=\"" << i_xmlPort
      << "\" VideoSocketServerPort=\"" << i_videoPort << "\" SampleSocketServerPort=\""
      << i_samplePort << "\"/><DM Address=\"127.0.0.1\" DMSocketPort=\"" << i_dmPort
      << "\"/></Configuration>\n";
  std::ofstream(m_dir + "/scenario.txt")
      << "[scanner]\nserial = DRV100-E2E\nsensor = 0x80\nfps = 20\n"
         "scene = empty 12\nscene = fingers 4 40\nloop = 1\n";
  std::ofstream(m_dir + "/tessel.ini") << "Trelm_LogLevel=1\nSDK_LogLevel=1\n";
  // These settings belong to the whole test process: with two objects alive, a later spawn from
  // either uses the values of the one built last.
  setenv("TESSEL_CONFIG", (m_dir + "/tessel.ini").c_str(), 1);
  setenv("DRAVIK_USB", "emulated", 1);
  setenv("DRAVIK_EMULATOR", (m_dir + "/scenario.txt").c_str(), 1);
  setenv("DRAVIK_TRELM_RECONNECT_MS", "100", 1);
  setenv("DRAVIK_SOCKET_POLL_MS", "20", 1);
  setenv("DRAVIK_SOCKET_BIND_WAIT_MS", "50", 1);
}

ServiceProcess::~ServiceProcess() { stop(); }

pid_t ServiceProcess::spawn(const std::string& i_output) {
  posix_spawn_file_actions_t l_actions;
  posix_spawn_file_actions_init(&l_actions);
  posix_spawn_file_actions_addopen(&l_actions, 1, i_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // The actions run in the order added: descriptor 1 is already the output file here, so errors
  // land in it too.
  posix_spawn_file_actions_adddup2(&l_actions, 1, 2);
  const char* const l_argv[] = {m_program.c_str(), nullptr};
  pid_t l_pid = -1;
  posix_spawn(&l_pid, m_program.c_str(), &l_actions, nullptr, const_cast<char* const*>(l_argv),
              environ);
  posix_spawn_file_actions_destroy(&l_actions);
  return l_pid;
}

void ServiceProcess::start() { m_pid = spawn(m_dir + "/service.out"); }

int ServiceProcess::end(int i_signal, int i_ms) {
  // A pid of -1 given to kill would signal every process this user may signal.
  if (m_pid <= 0) return -1;
  kill(m_pid, i_signal);
  const auto l_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(i_ms);
  int l_status = 0;
  // With WNOHANG, 0 means the child is still running, so the loop looks again about every 10 ms
  // until i_ms is over.
  while (waitpid(m_pid, &l_status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > l_deadline) {
      kill(m_pid, SIGKILL);
      // Collects the killed child, so that no zombie stays behind.
      waitpid(m_pid, nullptr, 0);
      m_pid = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  m_pid = -1;
  return l_status;
}

void ServiceProcess::stop() {
  if (m_pid > 0) {
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }
}

std::string ServiceProcess::lockPath() {
  // TMP has to be set, since a std::string cannot be made from a null pointer.
  return std::string(getenv("TMP")) + "/.dravik-trelm_drvk.lock";
}

std::string ServiceProcess::logPath() { return dravik_test::processDir() + "/Trelm.log"; }

std::string readFile(const std::string& i_path) {
  std::ifstream l_file(i_path);
  std::stringstream l_text;
  l_text << l_file.rdbuf();
  return l_text.str();
}

// A text of blank lines gives "".
std::string lastLine(const std::string& i_text) {
  std::istringstream l_lines(i_text);
  std::string l_last;
  for (std::string l_line; std::getline(l_lines, l_line);) {
    if (l_line.find_first_not_of(" \t\r") != std::string::npos) l_last = l_line;
  }
  return l_last;
}
