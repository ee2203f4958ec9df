/*
 * Converts an image record to and from its file header, field by field at fixed offsets. Working
 * in single bytes keeps the format independent of the host's byte order, padding and pointer size.
 * Encoder and decoder must agree on each offset.
 */
#include <string.h>

#include "BDS_SlpHeader.h"

namespace {
// Lowest byte first: 0x12345678 becomes 78 56 34 12.
void putWord(unsigned char* o_bytes, uint32_t i_value) {
  o_bytes[0] = (unsigned char)i_value;
  o_bytes[1] = (unsigned char)(i_value >> 8);
  o_bytes[2] = (unsigned char)(i_value >> 16);
  o_bytes[3] = (unsigned char)(i_value >> 24);
}

uint32_t getWord(const unsigned char* i_bytes) {
  // Without the casts a byte of 0x80 or more, shifted by 24, would overflow a signed int.
  return (uint32_t)i_bytes[0] | (uint32_t)i_bytes[1] << 8 | (uint32_t)i_bytes[2] << 16 |
         (uint32_t)i_bytes[3] << 24;
}
}  // namespace

void BDS_slpEncodeHeader(const BDS_Image* i_image, unsigned char* o_bytes) {
  putWord(o_bytes + 0, i_image->m_magic);
  putWord(o_bytes + 4, i_image->m_version);
  putWord(o_bytes + 8, i_image->m_width);
  putWord(o_bytes + 12, i_image->m_height);
  putWord(o_bytes + 16, i_image->m_processingFlags);
  putWord(o_bytes + 20, 0);  // a pointer means nothing in a file
  putWord(o_bytes + 24, i_image->m_imageNumber);
  putWord(o_bytes + 28, i_image->m_checksum);
  memcpy(o_bytes + 32, i_image->m_reserved, sizeof i_image->m_reserved);
}

void BDS_slpDecodeHeader(const unsigned char* i_bytes, BDS_Image* o_image) {
  o_image->m_magic = getWord(i_bytes + 0);
  o_image->m_version = getWord(i_bytes + 4);
  o_image->m_width = getWord(i_bytes + 8);
  o_image->m_height = getWord(i_bytes + 12);
  o_image->m_processingFlags = getWord(i_bytes + 16);
  // Bytes 20 to 23 are skipped, so nothing in a file can become a pointer.
  o_image->m_imageNumber = getWord(i_bytes + 24);
  o_image->m_checksum = getWord(i_bytes + 28);
  memcpy(o_image->m_reserved, i_bytes + 32, sizeof o_image->m_reserved);
}
