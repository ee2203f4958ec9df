/*
 * Passes finished lines to BDS_OS_AppendToLogFile, whose zero result becomes true. tesselNote
 * formats into a fixed buffer and takes the same path, ignoring whether the write worked.
 */
#include "log_writer.h"

#include "BDS_OSLog.h"

#include <stdarg.h>
#include <stdio.h>

namespace tessel {

bool appendLine(const char* i_file, const char* i_line, size_t i_length) {
  return BDS_OS_AppendToLogFile(i_file, i_line, i_length) == 0;
}

void tesselNote(const char* i_format, ...) {
  char l_line[512];
  va_list l_args;
  va_start(l_args, i_format);
  const int l_len = vsnprintf(l_line, sizeof l_line - 1, i_format, l_args);
  va_end(l_args);
  if (l_len < 0) return;
  // At most 510 characters of a note are kept, so the newline lands at index 510 at the latest and
  // still fits the buffer.
  size_t l_size = static_cast<size_t>(l_len) < sizeof l_line - 1 ? static_cast<size_t>(l_len)
                                                                 : sizeof l_line - 2;
  l_line[l_size++] = '\n';
  appendLine("Tessel.log", l_line, l_size);
}

}  // namespace tessel
