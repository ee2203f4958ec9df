// The .slp file's 60-byte little-endian header: the image record's fields, the pointer slot
// written as 0. Also for a .slp file held in memory (the calibration's embedded white image).
#pragma once

#include "BDS_Image.h"

#define SLP_HEADER_SIZE 60

void BDS_slpEncodeHeader(const BDS_Image* i_image, unsigned char* o_bytes);
// Fills every field but m_imageData.
void BDS_slpDecodeHeader(const unsigned char* i_bytes, BDS_Image* o_image);
