#include "BDS_OSInstanceLock.h"

#include "BDS_OSProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// Far more than the digits of any process id; a longer file cannot name one.
const size_t g_u_maxLockText = 32;

struct InstanceSearch {
  const char* m_programName;
  std::string m_lockText;
  int m_ownPid;
  bool m_found;
};

int visitProcess(void* io_search, int i_pid, const char* i_exeName) {
  InstanceSearch* l_search = static_cast<InstanceSearch*>(io_search);
  // This process is never another instance, even when it reuses an earlier one's id.
  if (i_pid != l_search->m_ownPid && strstr(i_exeName, l_search->m_programName) &&
      l_search->m_lockText == std::to_string(i_pid)) {
    l_search->m_found = true;
  }
  return 0;
}

// The whole text of a regular file of at most g_u_maxLockText bytes.
bool readLockText(int i_fd, std::string& o_text) {
  struct stat l_stat;
  if (fstat(i_fd, &l_stat) != 0 || !S_ISREG(l_stat.st_mode) || l_stat.st_size < 0 ||
      static_cast<unsigned long long>(l_stat.st_size) > g_u_maxLockText) {
    return false;
  }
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

extern "C" int BDS_OS_CheckInstanceLock(const char* i_path, const char* i_programName) {
  if (!i_path || !i_programName) return BDS_OS_LOCK_NONE;
  // Without O_NONBLOCK a FIFO planted at the name would hold the program here for good.
  const int l_fd = open(i_path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (l_fd < 0) return BDS_OS_LOCK_NONE;
  InstanceSearch l_search{i_programName, std::string(), static_cast<int>(getpid()), false};
  const bool l_read = readLockText(l_fd, l_search.m_lockText);
  close(l_fd);
  if (l_read && BDS_OS_ForEachProcess(visitProcess, &l_search) != 0)
    return BDS_OS_LOCK_NO_PROCESSES;
  if (l_search.m_found) return BDS_OS_LOCK_RUNNING;
  unlink(i_path);
  return BDS_OS_LOCK_NONE;
}
