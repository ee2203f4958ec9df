// Exported image services: record check and the .slp / raw image files.
#pragma once

#include "BDS_Export.h"
#include "BDS_Image.h"

// First failing check: magic, version, then checksum (0xBEEFBABE stands for none). A null
// record, or one without pixels, is refused.
BDS_API int BDS_VerifyImage(const BDS_Image* i_image);
// Reads a .slp file into *o_image with a new pixel buffer (release it with
// BDS_FreeMemoryOfImage). On failure m_imageData is null and RC_INVALID_IMAGE_FILE is returned.
BDS_API int BDS_ReadFileImage(const char* i_path, BDS_Image* o_image);
// Writes the 60-byte header and the pixel rows, as the record stands (neither seals nor checks).
BDS_API int BDS_WriteFileImage(const char* i_path, const BDS_Image* i_image);
// Writes the pixel rows only.
BDS_API int BDS_WriteRawFileImage(const char* i_path, const BDS_Image* i_image);
