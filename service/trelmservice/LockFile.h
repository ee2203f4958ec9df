// The single-instance lock file ".dravik-trelm_drvk.lock" in the temporary folder: it holds the
// decimal process id of the running instance; one whose id names no running service is stale.
#pragma once

#include <string>

// The executable's folder with a trailing '/'; false (and a printed message) when unknown.
bool getExecutableDir(std::string& o_dir);
std::string getTempDir();
std::string getLockFilePath();
void createLockFile();
// True when the file names another running trelm_service; a stale file is removed.
bool isAlreadyRunning();
