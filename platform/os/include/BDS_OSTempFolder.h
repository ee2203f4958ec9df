// The temporary folder: TMP, else TEMP (the order the modules rely on), optionally followed
// by the system's own choice.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define BDS_OS_TEMP_TMP_OR_TEMP 0  // only TMP or TEMP; none is an error
#define BDS_OS_TEMP_ANY 1          // TMP, TEMP, then TMPDIR, then /tmp

// Writes the folder (no trailing '/') to o_path: 0, -1 when none is set (TMP_OR_TEMP), -2
// when it does not fit i_size. Empty variables count as not set.
int BDS_OS_GetTempFolder(int i_mode, char* o_path, size_t i_size);

#ifdef __cplusplus
}
#endif
