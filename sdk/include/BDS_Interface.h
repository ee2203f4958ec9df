// The getInterface contract: a library that offers a table of entry points fills in its type,
// interface version, table address and slot count, and returns 0.
#pragma once

#include <stdint.h>

#define DLL_TYPE_SDK 0
#define DLL_TYPE_ICS 1
#define DLL_TYPE_IMS 2
#define DLL_TYPE_COM 3

#define ICS_INTERFACE_VERSION 205
#define IMS_INTERFACE_VERSION 205

// Sentinel words that close Halcore's table.
#define BDS_TABLE_SENTINEL ((void*)(uintptr_t)0xFFFFFFFFu)

#ifdef __cplusplus
extern "C" {
#endif
typedef int (*BDS_GetInterfaceFunction)(int* o_type, int* o_version, void*** o_table, int* o_count);
#ifdef __cplusplus
}
#endif
