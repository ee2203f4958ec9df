// Reading .ini files: "[section]" headers, "key=value" lines, ';' or '#' comment lines.
// Sections and keys compare case-insensitively; keys and values are trimmed of white space.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define BDS_OS_INI_MAX_LINE 1024           // longer lines are reported and skipped
#define BDS_OS_INI_MAX_FILE (1024 * 1024)  // larger files are refused

// Results of BDS_OS_ParseIniFile and the readers.
#define BDS_OS_INI_OK 0
#define BDS_OS_INI_MISSING 1     // no such file, section or key: the default was returned
#define BDS_OS_INI_TOO_LONG 2    // the value does not fit the caller's buffer: default returned
#define BDS_OS_INI_UNREADABLE 3  // the file exists but cannot be read, or is too large
#define BDS_OS_INI_BAD_NUMBER 4  // the value is not an integer: default returned

// Called for each "key=value" line; i_section is "" before the first header.
typedef void (*BDS_OS_IniEntry)(void* io_context, const char* i_section, const char* i_key,
                                const char* i_value);
// Called for each line that is neither blank, a comment, a header nor "key=value".
typedef void (*BDS_OS_IniBadLine)(void* io_context, int i_lineNumber, const char* i_reason);

// Parses i_path; BDS_OS_INI_OK, BDS_OS_INI_MISSING (no file) or BDS_OS_INI_UNREADABLE.
// i_onBadLine may be null.
int BDS_OS_ParseIniFile(const char* i_path, BDS_OS_IniEntry i_onEntry,
                        BDS_OS_IniBadLine i_onBadLine, void* io_context);

// The same over text in memory (i_length bytes, zero bytes allowed and reported).
void BDS_OS_ParseIniText(const char* i_text, size_t i_length, BDS_OS_IniEntry i_onEntry,
                         BDS_OS_IniBadLine i_onBadLine, void* io_context);

// Copies the value of the first i_key of the first matching i_section into o_value (always
// zero-terminated when i_size > 0), or i_default when absent or too long.
int BDS_OS_ReadIniString(const char* i_path, const char* i_section, const char* i_key,
                         const char* i_default, char* o_value, size_t i_size);

// Reads a decimal (or 0x-prefixed hexadecimal) integer that fits a long; else i_default.
int BDS_OS_ReadIniLong(const char* i_path, const char* i_section, const char* i_key, long i_default,
                       long* o_value);

// Compares two texts ignoring ASCII case; used by every reader of .ini-like files.
int BDS_OS_SameTextNoCase(const char* i_a, const char* i_b);

// Parses a whole integer text (decimal, or hexadecimal after 0x); 0 on success.
int BDS_OS_ParseLong(const char* i_text, long* o_value);

#ifdef __cplusplus
}
#endif
