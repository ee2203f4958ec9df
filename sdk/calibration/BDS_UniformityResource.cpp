#include <string.h>

#include "BDS_SDKCalibration.h"
#include "slp_format.h"

// The artificial white uniformity image, a .slp file generated at build time.
extern "C" const unsigned char g_a_artificialWhiteUniformity[];
extern "C" const unsigned long g_a_artificialWhiteUniformity_size;

int BDS_LoadUniformityResource(BDS_Image* o_image) {
  if (!o_image) return -1;
  const uint64_t l_length = g_a_artificialWhiteUniformity_size;
  if (l_length < SLP_HEADER_SIZE) return -5;
  BDS_Image l_image;
  memset(&l_image, 0, sizeof l_image);
  BDS_slpDecodeHeader(g_a_artificialWhiteUniformity, &l_image);
  // The pixels the header announces must all lie in the resource.
  if (static_cast<uint64_t>(l_image.m_width) * l_image.m_height > l_length - SLP_HEADER_SIZE)
    return -5;
  l_image.m_imageData = const_cast<unsigned char*>(g_a_artificialWhiteUniformity + SLP_HEADER_SIZE);
  *o_image = l_image;
  return 0;
}
