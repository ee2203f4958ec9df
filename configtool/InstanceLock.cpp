/*
 * Finds the program's folder and the temporary folder, and uses a lock file in the latter to keep
 * a second instance from starting. isAlreadyRunning has to come before createLockFile, because the
 * check looks at the process id an earlier instance left, which the write then replaces.
 */
#include "InstanceLock.h"

#include "BDS_OSExecutable.h"
#include "BDS_OSFile.h"
#include "BDS_OSInstanceLock.h"
#include "BDS_OSTempFolder.h"

#include <limits.h>
#include <unistd.h>

#include <cstdio>

bool getExecutableDir(std::string& o_dir) {
  char l_path[PATH_MAX];
  if (BDS_OS_GetExecutableFolder(l_path, sizeof l_path) != 0) {
    printf("=== ERROR unable to find the executable dir. \n");
    return false;
  }
  o_dir = l_path;
  // "/opt/tool" becomes "/opt/tool/", so callers can append a file name directly; a folder that
  // already ends in '/' stays as it is.
  if (o_dir.empty() || o_dir.back() != '/') o_dir += '/';
  return true;
}

std::string getTempDir() {
  char l_path[PATH_MAX];
  if (BDS_OS_GetTempFolder(BDS_OS_TEMP_ANY, l_path, sizeof l_path) != 0) {
    printf("Could not get system temp path");
    return std::string();
  }
  std::string l_dir = l_path;
  if (l_dir.empty() || l_dir.back() != '/') l_dir += '/';
  return l_dir;
}

std::string getLockFilePath() { return getTempDir() + g_s_toolLockFile; }

void createLockFile() {
  const std::string l_pid = std::to_string(getpid());
  const int l_written =
      BDS_OS_WriteFileWhole(getLockFilePath().c_str(), l_pid.data(), l_pid.size(), 0644);
  // Both kinds of failure are just reported: the caller gets no result, and the tool goes on.
  if (l_written == -1)
    printf("=== ERROR error when creating the lock file. \n");
  else if (l_written != 0)
    printf("=== Error error when writing the lock file. \n");
  else
    printf("New Trelm-config, PID = %s \n", l_pid.c_str());
}

bool isAlreadyRunning() {
  // A link planted at the lock name is not followed; it is replaced when the lock is written.
  const int l_check = BDS_OS_CheckInstanceLock(getLockFilePath().c_str(), g_s_toolImageName);
  if (l_check == BDS_OS_LOCK_NO_PROCESSES)
    printf("=== ERROR unable to run CreateToolhelp32Snapshot (of processes). \n");
  // A failed process listing counts as not running, so the tool still starts.
  return l_check == BDS_OS_LOCK_RUNNING;
}
