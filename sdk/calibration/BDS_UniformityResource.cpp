#include <string.h>

#include "BDS_SDKCalibration.h"
#include "BDS_SlpHeader.h"

// The artificial white uniformity image, a .slp file generated at build time.
extern "C" const unsigned char g_a_artificialWhiteUniformity[];
extern "C" const unsigned long g_a_artificialWhiteUniformity_size;

int BDS_DecodeUniformityResource(const unsigned char* i_bytes, uint64_t i_length,
                                 BDS_Image* o_image) {
  if (!o_image) return -1;
  if (!i_bytes || i_length < SLP_HEADER_SIZE) return -5;
  BDS_Image l_image;
  memset(&l_image, 0, sizeof l_image);
  BDS_slpDecodeHeader(i_bytes, &l_image);
  // The pixels the header announces must all lie in the resource.
  if (static_cast<uint64_t>(l_image.m_width) * l_image.m_height > i_length - SLP_HEADER_SIZE)
    return -5;
  l_image.m_imageData = const_cast<unsigned char*>(i_bytes + SLP_HEADER_SIZE);
  *o_image = l_image;
  return 0;
}

int BDS_LoadUniformityResource(BDS_Image* o_image) {
  return BDS_DecodeUniformityResource(g_a_artificialWhiteUniformity,
                                      g_a_artificialWhiteUniformity_size, o_image);
}
