// Orisca's functions outside its table, which nothing in the system calls: a reserved entry,
// test patterns for an image record and the diagnostics file "Log_OBR_v25.txt" (appended in the
// log folder, see BDS_OSLog.h).
#pragma once

#include "BDS_IcsSession.h"
#include "BDS_Image.h"

#define ICS_LOG_FILE "Log_OBR_v25.txt"

#ifdef __cplusplus
extern "C" {
#endif

// Does nothing; 0.
int BDS_IcsReserved(void);

// Sets the bits of i_mask in every pixel to those of i_value, the other bits kept. 0, or -1 for
// a record without pixels.
int BDS_IcsFillMaskPattern(BDS_Image* io_image, unsigned char i_mask, unsigned char i_value);
// Writes each pixel's index (row x width + column), low byte. 0, or -1 for a record without
// pixels.
int BDS_IcsFillIndexPattern(BDS_Image* io_image);

// Append one line to the diagnostics file: an error code, or the fields of a session (its
// size and data pointer, and the fields of the data when there is one). 0, or -1 when the line
// cannot be appended.
int BDS_IcsLogErrorCode(int i_code);
int BDS_IcsLogSession(const BDS_IcsSession* i_session);

#ifdef __cplusplus
}
#endif
