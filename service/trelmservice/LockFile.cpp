#include "LockFile.h"

#include "BDS_OSExecutable.h"
#include "BDS_OSFile.h"
#include "BDS_OSProcess.h"
#include "BDS_OSTempFolder.h"
#include "TrelmLog.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>

namespace {

const char* const g_s_lockName = ".dravik-trelm_drvk.lock";
const char* const g_s_programName = "trelm_service";
// A pid text is at most 10 digits; anything longer cannot match and is read no further.
constexpr size_t LOCK_TEXT_MAX = 32;

struct PidSearch {
  std::string m_text;
  int m_self;
  bool m_found;
};

int matchProcess(void* io_context, int i_pid, const char* i_exeName) {
  auto* l_search = static_cast<PidSearch*>(io_context);
  // This process is never the other instance, even when it reuses a dead one's id.
  if (i_pid != l_search->m_self && std::string(i_exeName).find(g_s_programName) != std::string::npos &&
      std::to_string(i_pid) == l_search->m_text) {
    l_search->m_found = true;
  }
  return 0;
}

}  // namespace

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
  std::string l_pid = std::to_string(getpid());
  // Written whole under a fresh name and renamed, so a link planted at the name is replaced.
  if (BDS_OS_WriteFileWhole(getLockFilePath().c_str(), l_pid.data(), l_pid.size(), 0644) != 0) {
    TRELM_LOG(1, "=== ERROR error when creating the lock file. \n");
    return;
  }
  TRELM_LOG(1, "New Trelm process, PID = %s \n", l_pid.c_str());
}

bool isAlreadyRunning() {
  printf("*** Check if a lock file is present.");
  fflush(stdout);
  std::string l_path = getLockFilePath();
  int l_fd = open(l_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (l_fd < 0) {
    return false;
  }
  PidSearch l_search{std::string(), static_cast<int>(getpid()), false};
  char l_buffer[LOCK_TEXT_MAX + 1];
  ssize_t l_read = read(l_fd, l_buffer, sizeof(l_buffer));
  close(l_fd);
  if (l_read > 0 && static_cast<size_t>(l_read) <= LOCK_TEXT_MAX) {
    l_search.m_text.assign(l_buffer, static_cast<size_t>(l_read));
    if (BDS_OS_ForEachProcess(matchProcess, &l_search) != 0) {
      printf("=== ERROR unable to run CreateToolhelp32Snapshot (of processes). \n");
      return false;
    }
  }
  if (!l_search.m_found) {
    unlink(l_path.c_str());
    return false;
  }
  return true;
}
