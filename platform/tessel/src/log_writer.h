// Appends whole lines to log files of the log folder.
#pragma once

#include <stddef.h>

namespace tessel {

// "$TESSEL_LOG_DIR/<i_file>", else "<i_file>" in the working directory; only the last path
// component of i_file counts, so a log name never leaves the log folder.
// One write() with O_APPEND per line: lines of threads and processes never interleave; never
// through a planted link, and only into a regular file (BDS_OS_AppendToLogFile).
bool appendLine(const char* i_file, const char* i_line, size_t i_length);

// Tessel's own complaints (configuration lines it ignores) go to "Tessel.log".
void tesselNote(const char* i_format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tessel
