#include "InstanceLock.h"

#include "BDS_OSExecutable.h"
#include "BDS_OSFile.h"
#include "BDS_OSProcess.h"
#include "BDS_OSTempFolder.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Far more than any process id; a longer file cannot name one.
const size_t g_u_maxLockText = 32;

struct InstanceSearch {
  std::string m_lockText;
  int m_ownPid;
  bool m_found;
};

int visitProcess(void* io_context, int i_pid, const char* i_exeName) {
  InstanceSearch* l_search = static_cast<InstanceSearch*>(io_context);
  // This process is never another instance, even when its id was an earlier one's.
  if (i_pid == l_search->m_ownPid || !i_exeName || !strstr(i_exeName, g_s_toolImageName)) return 0;
  l_search->m_found = l_search->m_lockText == std::to_string(i_pid);
  return l_search->m_found ? 1 : 0;
}

// Reads the whole lock file when it is a regular file of at most g_u_maxLockText bytes.
bool readLockText(int i_fd, std::string& o_text) {
  struct stat l_stat;
  if (fstat(i_fd, &l_stat) != 0 || !S_ISREG(l_stat.st_mode) || l_stat.st_size < 0 ||
      static_cast<unsigned long long>(l_stat.st_size) > g_u_maxLockText)
    return false;
  char l_buffer[g_u_maxLockText];
  const size_t l_size = static_cast<size_t>(l_stat.st_size);
  size_t l_done = 0;
  while (l_done < l_size) {
    const ssize_t l_read = read(i_fd, l_buffer + l_done, l_size - l_done);
    if (l_read < 0 && errno == EINTR) continue;
    if (l_read <= 0) return false;
    l_done += static_cast<size_t>(l_read);
  }
  o_text.assign(l_buffer, l_size);
  return true;
}

}  // namespace

bool getExecutableDir(std::string& o_dir) {
  char l_path[PATH_MAX];
  if (BDS_OS_GetExecutableFolder(l_path, sizeof l_path) != 0) {
    printf("=== ERROR unable to find the executable dir. \n");
    return false;
  }
  o_dir = l_path;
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
  if (BDS_OS_WriteFileWhole(getLockFilePath().c_str(), l_pid.data(), l_pid.size(), 0644) != 0) {
    printf("=== ERROR error when creating the lock file. \n");
    return;
  }
  printf("New Trelm-config, PID = %s \n", l_pid.c_str());
}

bool isAlreadyRunning() {
  const std::string l_path = getLockFilePath();
  // A link planted at the lock name is not followed; it is replaced when the lock is written.
  const int l_fd = open(l_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (l_fd < 0) return false;
  InstanceSearch l_search{std::string(), static_cast<int>(getpid()), false};
  if (readLockText(l_fd, l_search.m_lockText)) {
    if (BDS_OS_ForEachProcess(visitProcess, &l_search) != 0) {
      printf("=== ERROR unable to run CreateToolhelp32Snapshot (of processes). \n");
      close(l_fd);
      return false;
    }
  }
  close(l_fd);
  if (!l_search.m_found) unlink(l_path.c_str());
  return l_search.m_found;
}
