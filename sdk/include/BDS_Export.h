// Marks the functions Halcore exports.
#pragma once

#ifdef __cplusplus
#define BDS_EXTERN_C extern "C"
#else
#define BDS_EXTERN_C
#endif

#define BDS_API BDS_EXTERN_C __attribute__((visibility("default")))
