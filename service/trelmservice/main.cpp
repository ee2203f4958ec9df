// TrelmService: serves the scanner to the Device Manager until it is stopped (SIGTERM, SIGINT).
#include "LockFile.h"
#include "StopSignals.h"
#include "TrelmLog.h"
#include "TrelmService.h"

#include <unistd.h>

#include <cstdio>

int main(int /*i_argc*/, char** /*i_argv*/) {
  std::string l_dir;
  // A failure here is not fatal: the program goes on in the folder it was started from.
  if (getExecutableDir(l_dir)) {
    if (chdir(l_dir.c_str()) != 0) {
      printf("=== ERROR unable to change the process's working directory. \n");
    } else {
      TRELM_LOG(1, "Working directory = %s \n", l_dir.c_str());
    }
  }
  // Must come before createLockFile, which would replace the other instance's id. Returning here
  // also skips the unlink, so that instance keeps its file.
  if (isAlreadyRunning()) {
    printf("Trelm is already running.\n \n");
    TRELM_LOG(0, "Trelm is already running.\n \n");
    TRELM_LOG(1, "Trelm is already running.\n");
    return 0;
  }
  // Installed before the lock file is made, so a stop signal from then on still leads to the
  // unlink below.
  if (!installStopSignals()) {
    printf("=== ERROR unable to handle the stop signals. \n");
  }
  TRELM_LOG(0, "Starting Trelm ...\n \n");
  TRELM_LOG(1, "Starting Trelm ...\n");
  createLockFile();
  TrelmService* l_service = new TrelmService();
  l_service->start();
  // The manager is destroyed before the lock file goes, so a new instance does not overlap with
  // it.
  delete l_service;
  if (unlink(getLockFilePath().c_str()) != 0) {
    TRELM_LOG(1, "=== ERROR error when deleting the lock file. \n");
  }
  TRELM_LOG(0, "Exit Trelm. \n \n");
  TRELM_LOG(1, "Exit Trelm. \n");
  return 0;
}
