/*
 * Folds an image's pixels into a 32-bit XOR checksum and seals a record with it. Sealing reads the
 * width, height and pixel pointer, so these must be final before BDS_FinalizeImage runs.
 */
#include <string.h>

#include "BDS_SDKImage.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "checksum words are little-endian");

uint32_t BDS_ComputeImageChecksum(const BDS_Image* i_image) {
  if (!i_image || !i_image->m_imageData) return 0;
  // The cast keeps the product from wrapping at 32 bits.
  const uint64_t l_words = (uint64_t)i_image->m_width * i_image->m_height / 4;
  const unsigned char* l_pixels = i_image->m_imageData;
  // XOR of 64-bit words folded in half equals the XOR of their 32-bit halves.
  uint64_t l_wide = 0;
  const uint64_t l_pairs = l_words / 2;
  for (uint64_t l_i = 0; l_i < l_pairs; ++l_i) {
    uint64_t l_word;
    memcpy(&l_word, l_pixels + 8 * l_i, sizeof l_word);
    l_wide ^= l_word;
  }
  uint32_t l_sum = (uint32_t)l_wide ^ (uint32_t)(l_wide >> 32);
  // An odd last word has no partner. With 3 words, one pair covers bytes 0 to 7 and this word
  // starts at byte 8.
  if (l_words & 1) {
    uint32_t l_word;
    memcpy(&l_word, l_pixels + 8 * l_pairs, sizeof l_word);
    l_sum ^= l_word;
  }
  return l_sum;
}

int BDS_FinalizeImage(BDS_Image* i_image, int i_noChecksum) {
  if (!i_image) return -1;
  i_image->m_magic = BDS_IMAGE_MAGIC;
  i_image->m_version = BDS_IMAGE_VERSION;
  memset(i_image->m_reserved, 0, sizeof i_image->m_reserved);
  i_image->m_checksum = i_noChecksum ? BDS_IMAGE_NO_CHECKSUM : BDS_ComputeImageChecksum(i_image);
  return 0;
}
