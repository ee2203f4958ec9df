/*
 * Keeps a second instance from starting by means of a process id stored in a file in the temporary
 * folder. The start-up code asks isAlreadyRunning first and calls createLockFile only when that
 * returns false. Both build the path anew through getTempDir, so the temporary folder must not
 * change in between.
 */
#include "LockFile.h"

#include "BDS_OSExecutable.h"
#include "BDS_OSFile.h"
#include "BDS_OSInstanceLock.h"
#include "BDS_OSTempFolder.h"
#include "TrelmLog.h"

#include <limits.h>
#include <unistd.h>

#include <cstdio>

namespace {

const char* const g_s_lockName = ".dravik-trelm_drvk.lock";
const char* const g_s_programName = "trelm_service";

}  // namespace

// On failure o_dir is left untouched.
bool getExecutableDir(std::string& o_dir) {
  char l_path[PATH_MAX];
  if (BDS_OS_GetExecutableFolder(l_path, sizeof(l_path)) != 0) {
    printf("=== ERROR unable to find the execution dir. \n");
    return false;
  }
  o_dir = std::string(l_path) + "/";
  return true;
}

std::string getTempDir() {
  char l_path[PATH_MAX];
  if (BDS_OS_GetTempFolder(BDS_OS_TEMP_ANY, l_path, sizeof(l_path)) != 0) {
    printf("Could not get system temp path");
    return "/tmp/";
  }
  return std::string(l_path) + "/";
}

std::string getLockFilePath() { return getTempDir() + g_s_lockName; }

void createLockFile() {
  // Just the digits, with no line end: the check does not accept an id followed by a newline as a
  // running instance.
  std::string l_pid = std::to_string(getpid());
  // Written whole under a fresh name and renamed, so a link planted at the name is replaced.
  const int l_written =
      BDS_OS_WriteFileWhole(getLockFilePath().c_str(), l_pid.data(), l_pid.size(), 0644);
  // -1 means the file could not be created, another nonzero value that it could not be written or
  // put in place. Either is only logged, and the caller is not told.
  if (l_written == -1) {
    TRELM_LOG(1, "=== ERROR error when creating the lock file. \n");
  } else if (l_written != 0) {
    TRELM_LOG(1, "=== ERROR error when writting the lock file. \n");
  } else {
    TRELM_LOG(1, "New Trelm process, PID = %s \n", l_pid.c_str());
  }
}

bool isAlreadyRunning() {
  printf("*** Check if a lock file is present.");
  fflush(stdout);
  const int l_check = BDS_OS_CheckInstanceLock(getLockFilePath().c_str(), g_s_programName);
  if (l_check == BDS_OS_LOCK_NO_PROCESSES) {
    printf("=== ERROR unable to run CreateToolhelp32Snapshot (of processes). \n");
  }
  // Every result but RUNNING counts as no other instance, so a failed process listing does not
  // block the start.
  return l_check == BDS_OS_LOCK_RUNNING;
}
