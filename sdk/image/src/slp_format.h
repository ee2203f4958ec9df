// The .slp file: a 60-byte little-endian header (the record's fields, pointer slot 0) followed by
// height rows of width bytes.
#pragma once

#include <stdio.h>

#include "BDS_Image.h"

#define SLP_HEADER_SIZE 60
#define SLP_MAX_WIDTH 2208u
#define SLP_MAX_HEIGHT 3000u

void BDS_slpEncodeHeader(const BDS_Image* i_image, unsigned char* o_bytes);
// Fills every field but m_imageData.
void BDS_slpDecodeHeader(const unsigned char* i_bytes, BDS_Image* o_image);

// Reads header and rows from an open file; on failure m_imageData stays null. A result code.
int BDS_slpRead(FILE* i_file, BDS_Image* o_image);
// Writes the header (when i_withHeader) and the rows, then closes the file; failures are logged
// under i_function's name. A result code.
int BDS_slpWriteAndClose(FILE* i_file, const BDS_Image* i_image, int i_withHeader,
                         const char* i_function);
