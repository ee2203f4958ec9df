// The folder of the running program, from /proc/self/exe.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// 0, -1 when the link cannot be read, -2 when the folder does not fit i_size.
int BDS_OS_GetExecutableFolder(char* o_path, size_t i_size);

#ifdef __cplusplus
}
#endif
