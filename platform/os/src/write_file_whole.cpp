/*
 * Writes the data to a temporary file beside the target, then renames it over the target, so a
 * reader meets the old content or the new, never a part. A result of -1 means no temporary file
 * was made, -2 that a later step failed.
 */
#include "BDS_OSFile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

extern "C" int BDS_OS_WriteFileWhole(const char* i_path, const void* i_data, size_t i_size,
                                     mode_t i_mode) {
  if (!i_path || !*i_path || (!i_data && i_size > 0)) {
    errno = EINVAL;
    return -1;
  }
  std::string l_temp = std::string(i_path) + ".XXXXXX";
  const int l_fd = mkostemp(&l_temp[0], O_CLOEXEC);  // O_CREAT | O_EXCL, never a link
  if (l_fd < 0) return -1;
  bool l_ok = fchmod(l_fd, i_mode) == 0;
  const char* l_bytes = static_cast<const char*>(i_data);
  size_t l_done = 0;
  while (l_ok && l_done < i_size) {
    const ssize_t l_written = write(l_fd, l_bytes + l_done, i_size - l_done);
    if (l_written < 0 && errno == EINTR) continue;
    if (l_written <= 0) {
      if (l_written == 0) errno = EIO;
      l_ok = false;
    } else {
      l_done += static_cast<size_t>(l_written);
    }
  }
  // The first error is kept here because close and unlink may change errno before the caller reads
  // it.
  int l_error = l_ok ? 0 : errno;
  if (close(l_fd) != 0 && l_ok) {
    l_ok = false;
    l_error = errno;
  }
  if (l_ok && rename(l_temp.c_str(), i_path) != 0) {
    l_ok = false;
    l_error = errno;
  }
  if (!l_ok) {
    unlink(l_temp.c_str());
    errno = l_error;
    return -2;
  }
  return 0;
}
