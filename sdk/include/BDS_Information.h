// Names and texts of the result codes.
#pragma once

#include "BDS_Export.h"

#define BDS_INFORMATION_NAME 0
#define BDS_INFORMATION_ENGLISH 1
#define BDS_INFORMATION_FRENCH 2  // Windows-1252 bytes

// Writes the address of a constant text (owned by Halcore) to *o_text. Unknown type:
// RC_INVALID_INFORMATION_TYPE, output untouched; unknown code: null and
// RC_INVALID_INFORMATION_CODE.
BDS_API int BDS_GetInformationDescription(int i_informationType, int i_informationCode,
                                          const char** o_text);
