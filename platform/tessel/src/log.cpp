// printLog: filter first, format only what is written.
#include "config.h"
#include "log_writer.h"
#include "tessel.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

// The cut marker and the line end have to fit inside this limit as well, so a long text gets less
// than 8192 bytes for itself.
constexpr size_t g_sz_maxLine = 8192;  // longer texts are cut, and marked so

const char* moduleName(int i_module) {
  switch (i_module) {
    case 0: return "Cablet";
    case 1: return "Halcore";
    case 2: return "Trelm";
    default: return "?";
  }
}

// Keeps what follows the last slash, so "src/usb/port.cpp" becomes "port.cpp" and a name without a
// slash stays whole.
const char* baseName(const char* i_path) {
  if (!i_path) return "?";
  const char* l_slash = strrchr(i_path, '/');
  return l_slash ? l_slash + 1 : i_path;
}

}  // namespace

extern "C" TESSEL_API int printLog(int i_module, const char* i_logFile, const char* i_levelKey,
                                   const char* i_file, int i_line, const char* i_function,
                                   int i_level, const char* i_format, ...) {
  // With 2 configured for the key, level 2 goes on and level 3 returns here, before the clock is
  // read or any argument is formatted.
  if (i_level > tessel::levelFor(tessel::config(), i_levelKey) || !i_format) return 0;

  struct timespec l_now;
  clock_gettime(CLOCK_REALTIME, &l_now);
  struct tm l_tm;
  localtime_r(&l_now.tv_sec, &l_tm);
  char l_line[g_sz_maxLine];
  int l_head = snprintf(l_line, sizeof l_line,
                        "%04d-%02d-%02d %02d:%02d:%02d.%03ld %s(%d) T%ld %s:%d %s L%d: ",
                        l_tm.tm_year + 1900, l_tm.tm_mon + 1, l_tm.tm_mday, l_tm.tm_hour,
                        l_tm.tm_min, l_tm.tm_sec, l_now.tv_nsec / 1000000L, moduleName(i_module),
                        i_module, static_cast<long>(syscall(SYS_gettid)), baseName(i_file), i_line,
                        i_function ? i_function : "?", i_level);
  if (l_head < 0) return 0;
  size_t l_used = static_cast<size_t>(l_head) < sizeof l_line ? static_cast<size_t>(l_head)
                                                              : sizeof l_line - 1;

  // Room is kept for a cut marker and the line end.
  static const char g_s_cut[] = " [...]";
  const size_t l_room = sizeof l_line - l_used - sizeof g_s_cut - 1;
  va_list l_args;
  va_start(l_args, i_format);
  const int l_text = vsnprintf(l_line + l_used, l_room + 1, i_format, l_args);
  va_end(l_args);
  if (l_text < 0) return 0;
  // vsnprintf returns the length the whole text needs, so a value above l_room means only l_room
  // bytes were stored. After a 100-byte head l_room is 8192 - 100 - 7 - 1 = 8084: a 9000-byte text
  // ends at 8184, the marker takes it to 8190 and the newline to 8191.
  if (static_cast<size_t>(l_text) > l_room) {
    l_used += l_room;
    memcpy(l_line + l_used, g_s_cut, sizeof g_s_cut - 1);
    l_used += sizeof g_s_cut - 1;
  } else {
    l_used += static_cast<size_t>(l_text);
  }
  // A text that brings its own newline gets no second one, while a cut text ends in the marker and
  // so gets one here.
  if (l_line[l_used - 1] != '\n') l_line[l_used++] = '\n';
  return tessel::appendLine(i_logFile, l_line, l_used) ? 1 : 0;
}
