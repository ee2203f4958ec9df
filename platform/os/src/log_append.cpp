/*
 * Reduces the name to its last component, joins it to the log folder, opens the file and checks it
 * through the descriptor before the single append.
 */
#include "BDS_OSLog.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

extern "C" int BDS_OS_AppendToLogFile(const char* i_name, const void* i_data, size_t i_size) {
  const char* l_slash = i_name ? strrchr(i_name, '/') : nullptr;
  const char* l_name = l_slash ? l_slash + 1 : i_name;
  // A name ending in '/' leaves nothing to open, and "." and ".." would name folders.
  if (!l_name || !*l_name || strcmp(l_name, ".") == 0 || strcmp(l_name, "..") == 0 ||
      (!i_data && i_size > 0)) {
    errno = EINVAL;
    return -1;
  }
  const char* l_dir = getenv("TESSEL_LOG_DIR");
  const std::string l_path = (l_dir && *l_dir) ? std::string(l_dir) + "/" + l_name : l_name;
  // O_NONBLOCK: opening a FIFO planted at the name must not wait for a reader.
  const int l_fd = open(l_path.c_str(),
                        O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (l_fd < 0) return -1;
  struct stat l_st;
  // Testing the descriptor rather than the name means that the file checked is the one written,
  // even if the name changes meanwhile.
  if (fstat(l_fd, &l_st) != 0 || !S_ISREG(l_st.st_mode)) {
    close(l_fd);
    errno = EINVAL;
    return -1;
  }
  ssize_t l_written;
  do {
    l_written = write(l_fd, i_data, i_size);
  } while (l_written < 0 && errno == EINTR);
  // close() may overwrite errno, so the result of the write is saved first.
  const int l_errno = errno;
  close(l_fd);
  if (l_written == static_cast<ssize_t>(i_size)) return 0;
  // A short write sets no errno, hence EIO. The rest is not retried, since another writer's line
  // could land in between.
  errno = l_written < 0 ? l_errno : EIO;
  return -1;
}
