/*
 * Prepares the folder and environment for a run of the service program and reads back the text it
 * leaves. Call prepareService before the program is started, since a child gets the environment as
 * it stands at its start.
 */
#include "service_test_env.h"

#include "test_env.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace service_test {

void prepareService(const std::string& i_dir) {
  // The folder must already exist, as ofstream creates files but no directories. Each temporary
  // stream closes at the end of its statement, so the files are complete on return.
  std::ofstream(i_dir + "/scenario.txt")
      << "[scanner]\nserial = DRV100-E2E\nsensor = 0x80\nfps = 20\n"
         "scene = empty 12\nscene = fingers 4 40\nloop = 1\n";
  std::ofstream(i_dir + "/tessel.ini") << "Trelm_LogLevel=1\nSDK_LogLevel=1\n";
  setenv("TESSEL_CONFIG", (i_dir + "/tessel.ini").c_str(), 1);
  setenv("DRAVIK_USB", "emulated", 1);
  setenv("DRAVIK_EMULATOR", (i_dir + "/scenario.txt").c_str(), 1);
  setenv("DRAVIK_TRELM_RECONNECT_MS", "100", 1);
  setenv("DRAVIK_SOCKET_POLL_MS", "20", 1);
  setenv("DRAVIK_SOCKET_BIND_WAIT_MS", "50", 1);
}

std::string lockPath() { return std::string(getenv("TMP")) + "/.dravik-trelm_drvk.lock"; }

std::string logPath() { return dravik_test::processDir() + "/Trelm.log"; }

// A file that cannot be opened reads as "".
std::string readFile(const std::string& i_path) {
  std::ifstream l_file(i_path);
  std::stringstream l_text;
  l_text << l_file.rdbuf();
  return l_text.str();
}

std::string lastLine(const std::string& i_text) {
  std::istringstream l_lines(i_text);
  std::string l_last;
  for (std::string l_line; std::getline(l_lines, l_line);) {
    // For "a\nb\n \n" the result is "b".
    if (l_line.find_first_not_of(" \t\r") != std::string::npos) l_last = l_line;
  }
  return l_last;
}

}  // namespace service_test
