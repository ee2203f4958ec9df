// Writing a file whole: to a fresh temporary name beside it, then renamed over it, so readers
// never see half a file and a planted link at the name is replaced, never followed.
#pragma once

#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

// 0 on success; -1 with errno set when the file cannot be created, -2 with errno set when it
// was created but not written whole or not put in place. The temporary file never stays behind.
int BDS_OS_WriteFileWhole(const char* i_path, const void* i_data, size_t i_size, mode_t i_mode);

#ifdef __cplusplus
}
#endif
