// Log files of the modules: "$TESSEL_LOG_DIR/<name>", else <name> in the working directory.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Appends i_size bytes to the log file i_name in one write() with O_APPEND, so that lines of
// threads and processes never interleave. Only the last path component of i_name counts (a
// log never leaves its folder); a link planted at the name is never followed, and anything but
// a regular file there (a FIFO, a device) is refused without blocking. 0, or -1 with errno set.
int BDS_OS_AppendToLogFile(const char* i_name, const void* i_data, size_t i_size);

#ifdef __cplusplus
}
#endif
