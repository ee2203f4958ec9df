#include "log_writer.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

namespace tessel {

bool appendLine(const char* i_file, const char* i_line, size_t i_length) {
  if (!i_file || !*i_file) return false;
  const char* l_slash = strrchr(i_file, '/');
  const char* l_name = l_slash ? l_slash + 1 : i_file;
  if (!*l_name || strcmp(l_name, ".") == 0 || strcmp(l_name, "..") == 0) return false;
  const char* l_dir = getenv("TESSEL_LOG_DIR");
  const std::string l_path = (l_dir && *l_dir) ? std::string(l_dir) + "/" + l_name : l_name;
  const int l_fd = open(l_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (l_fd < 0) return false;
  ssize_t l_written;
  do {
    l_written = write(l_fd, i_line, i_length);
  } while (l_written < 0 && errno == EINTR);
  close(l_fd);
  return l_written == static_cast<ssize_t>(i_length);
}

void tesselNote(const char* i_format, ...) {
  char l_line[512];
  va_list l_args;
  va_start(l_args, i_format);
  const int l_len = vsnprintf(l_line, sizeof l_line - 1, i_format, l_args);
  va_end(l_args);
  if (l_len < 0) return;
  size_t l_size = static_cast<size_t>(l_len) < sizeof l_line - 1 ? static_cast<size_t>(l_len) : sizeof l_line - 2;
  l_line[l_size++] = '\n';
  appendLine("Tessel.log", l_line, l_size);
}

}  // namespace tessel
