// What the tests of trelm_service as a program share: the folder it runs from (a looping
// four-finger scenario on the emulated scanner, detailed logs, short waits) and the files it
// leaves behind.
#pragma once

#include <string>

namespace service_test {

// Writes the scenario and tessel.ini into i_dir and points this process's environment (which
// the program inherits) at them.
void prepareService(const std::string& i_dir);

// Where the running program keeps its lock file and writes its log.
std::string lockPath();
std::string logPath();

std::string readFile(const std::string& i_path);
// The last line of i_text that is not blank.
std::string lastLine(const std::string& i_text);

}  // namespace service_test
