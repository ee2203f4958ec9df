// The registry values the modules read (HKLM, read only) come from a file: one section per key
// path, "[SOFTWARE\HOLVA\SLAP\PresenceDetection\Parameters]", and one "Name=value" line per
// value. A "HKEY_LOCAL_MACHINE\" or "HKLM\" in front of a section or a key path is ignored.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The file: $DRAVIK_REGISTRY, else /etc/dravik/registry.ini. 0, or -2 when it does not fit.
int BDS_OS_GetRegistryPath(char* o_path, size_t i_size);

// A REG_DWORD value: decimal, 0x-prefixed hexadecimal or "dword:" followed by hexadecimal
// digits, 0 to 0xFFFFFFFF. BDS_OS_INI_OK, BDS_OS_INI_MISSING (no file, key or value: a missing
// file means the values are absent), BDS_OS_INI_BAD_NUMBER or BDS_OS_INI_UNREADABLE;
// *o_value is written only on success.
int BDS_OS_ReadRegistryDword(const char* i_keyPath, const char* i_name, uint32_t* o_value);

#ifdef __cplusplus
}
#endif
