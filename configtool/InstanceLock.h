// The tool's single instance: its lock file in the temporary folder holds the decimal process
// id of the instance that wrote it, without a line end; the folder of the program.
#pragma once

#include <string>

constexpr const char* g_s_toolLockFile = ".dravik-trelm_config.lock";
// The tool's executable file name; a live process whose name contains it and whose id the lock
// file holds is another instance.
constexpr const char* g_s_toolImageName = "trelm_config";

// The program's folder with its final '/'; false, after an error line, when it cannot be found.
bool getExecutableDir(std::string& o_dir);
// The temporary folder with its final '/'; the empty text, after an error line, without one.
std::string getTempDir();
std::string getLockFilePath();
// Writes the own process id to the lock file (whole, by rename, never through a link there).
void createLockFile();
// True when the lock file names a live instance other than this process; a lock file that
// names none is stale and removed.
bool isAlreadyRunning();
