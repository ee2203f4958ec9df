// Internal image services of Halcore: sealing a record and the uniformity reference file.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "BDS_Image.h"

// XOR of the first (width x height) / 4 little-endian 32-bit words of the pixels; 0 without
// pixels.
uint32_t BDS_ComputeImageChecksum(const BDS_Image* i_image);
// Sets magic, version, zero reserved bytes and the checksum (0xBEEFBABE when i_noChecksum).
int BDS_FinalizeImage(BDS_Image* i_image, int i_noChecksum);

// "<TMP or TEMP>/<name>.slp", or "<name>.slp" in the current directory when neither is set.
// 0, or -1 when the path does not fit in i_size bytes.
int BDS_imageTempPath(const char* i_name, char* o_path, size_t i_size);
// Read / write <name> in the temporary folder (the write goes to a fresh temporary file that is
// renamed over the old one, so a failed write leaves the previous file).
int readFileImage(const char* i_name, BDS_Image* o_image);
int writeFileImage(const char* i_name, const BDS_Image* i_image);
int ReadUniformityReference(BDS_Image* o_image);
int WriteUniformityReference(const BDS_Image* i_image);
// Null record: status and result -2; else status 0 and the result of ReadUniformityReference.
int BDS_VerifyReadFileImage(int* o_status, BDS_Image* o_image);
