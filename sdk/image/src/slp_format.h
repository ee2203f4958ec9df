// The .slp file: a 60-byte little-endian header (BDS_SlpHeader.h) followed by height rows of
// width bytes.
#pragma once

#include <stdio.h>

#include "BDS_Image.h"
#include "BDS_SlpHeader.h"

#define SLP_MAX_WIDTH 2208u
#define SLP_MAX_HEIGHT 3000u

// Reads header and rows from an open file; on failure m_imageData stays null. A result code.
int BDS_slpRead(FILE* i_file, BDS_Image* o_image);
// Writes the header (when i_withHeader) and the rows, then closes the file; failures are logged
// under i_function's name. A result code.
int BDS_slpWriteAndClose(FILE* i_file, const BDS_Image* i_image, int i_withHeader,
                         const char* i_function);
