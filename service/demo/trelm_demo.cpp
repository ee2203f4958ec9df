// trelm_demo: one capture end to end on this machine. It runs trelm_service on the emulated
// scanner with a scenario file, plays the Device Manager for it (Connect, Arrival, a detected
// capture with its live frames, the sample) and writes the sample as a PGM file.
//
//   trelm_demo <trelm_service program> <scenario file> <folder>
//
// The folder receives the service's copy and configuration, its logs and output, and
// "sample.pgm". The service gets ports, a lock folder and a temporary folder of its own, so a
// service already running elsewhere neither sees nor disturbs it.
#include "demo_conversation.h"
#include "dm_sim.h"
#include "finger_record_pgm.h"
#include "service_process.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// What the service finds in its environment: the emulated scanner playing i_scenario, and
// every file it writes inside i_dir.
void prepareEnvironment(const std::string& i_dir, const std::string& i_scenario) {
  const std::string l_tmp = i_dir + "/tmp";
  const std::string l_locks = i_dir + "/locks";
  mkdir(l_tmp.c_str(), 0700);
  mkdir(l_locks.c_str(), 0700);
  std::ofstream(i_dir + "/tessel.ini") << "# The demo's log levels: the service's steps.\n"
                                          "Trelm_LogLevel=1\n";
  setenv("DRAVIK_USB", "emulated", 1);
  setenv("DRAVIK_EMULATOR", i_scenario.c_str(), 1);
  setenv("TESSEL_CONFIG", (i_dir + "/tessel.ini").c_str(), 1);
  setenv("TESSEL_LOG_DIR", i_dir.c_str(), 1);
  setenv("DRAVIK_LOCK_DIR", l_locks.c_str(), 1);
  for (const char* l_name : {"TMP", "TEMP", "TMPDIR"}) setenv(l_name, l_tmp.c_str(), 1);
}

std::string absolute(const char* i_path) {
  char l_path[PATH_MAX];
  return realpath(i_path, l_path) ? l_path : "";
}

int run(const std::string& i_program, const std::string& i_scenario, const std::string& i_dir) {
  const dmsim::ServicePorts l_ports = dmsim::freeServicePorts();
  dmsim::Listener l_listener(l_ports.m_dm);
  if (!l_listener.ok()) {
    fprintf(stderr, "trelm_demo: no free port for the Device Manager\n");
    return 1;
  }
  dmsim::ServiceProcess l_service(i_program, i_dir, l_ports);
  prepareEnvironment(i_dir, i_scenario);
  l_service.start();
  if (l_service.pid() <= 0) {
    fprintf(stderr, "trelm_demo: cannot start %s\n", i_program.c_str());
    return 1;
  }
  printf(
      "TrelmService started (pid %d): Device Manager at 127.0.0.1:%d, the service's ports "
      "%d (XML), %d (video), %d (sample)\n",
      static_cast<int>(l_service.pid()), l_ports.m_dm, l_ports.m_xml, l_ports.m_video,
      l_ports.m_sample);
  fflush(stdout);
  std::string l_outcome = "no sample";
  if (std::unique_ptr<dmsim::Peer> l_connection = demo::awaitArrival(l_listener)) {
    const dmsim::Bytes l_record = demo::captureSample(l_ports);
    if (!l_record.empty()) l_outcome = demo::writeFirstViewPgm(l_record, i_dir + "/sample.pgm");
  }
  const int l_status = l_service.stop();
  printf("TrelmService stopped (%s)\n",
         WIFEXITED(l_status) ? ("exit code " + std::to_string(WEXITSTATUS(l_status))).c_str()
                             : "ended by a signal");
  if (!l_outcome.empty()) {
    fprintf(stderr, "trelm_demo: %s; the service's output: %s, its logs: %s\n", l_outcome.c_str(),
            l_service.outputPath().c_str(), i_dir.c_str());
    return 1;
  }
  printf("Sample written: %s/sample.pgm (logs in %s)\n", i_dir.c_str(), i_dir.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: trelm_demo <trelm_service program> <scenario file> <folder>\n");
    return 2;
  }
  mkdir(argv[3], 0700);
  const std::string l_program = absolute(argv[1]);
  const std::string l_scenario = absolute(argv[2]);
  const std::string l_dir = absolute(argv[3]);
  if (l_program.empty() || l_scenario.empty() || l_dir.empty()) {
    fprintf(stderr, "trelm_demo: %s, %s or %s not found\n", argv[1], argv[2], argv[3]);
    return 2;
  }
  return run(l_program, l_scenario, l_dir);
}
