// The reserved entry and the test patterns of an image record.
#include "BDS_IcsAuxiliary.h"
#include "BDS_IcsSessionData.h"

int BDS_IcsReserved(void) { return 0; }

int BDS_IcsFillMaskPattern(BDS_Image* io_image, unsigned char i_mask, unsigned char i_value) {
  if (!io_image || !io_image->m_imageData) return -1;
  const uint64_t l_pixels = BDS_IcsPixels(*io_image);
  // Bits set in i_mask come from i_value and the others keep the pixel's own: mask 0x0F and value
  // 0x3C turn 0xA5 into 0xAC.
  const unsigned char l_set = i_value & i_mask;
  for (uint64_t l_i = 0; l_i < l_pixels; ++l_i)
    io_image->m_imageData[l_i] =
        static_cast<unsigned char>((io_image->m_imageData[l_i] & ~i_mask) | l_set);
  return 0;
}

// The index runs on across row ends and wraps after 255, so pixel 256 is 0 again.
int BDS_IcsFillIndexPattern(BDS_Image* io_image) {
  if (!io_image || !io_image->m_imageData) return -1;
  const uint64_t l_pixels = BDS_IcsPixels(*io_image);
  for (uint64_t l_i = 0; l_i < l_pixels; ++l_i)
    io_image->m_imageData[l_i] = static_cast<unsigned char>(l_i & 0xFF);
  return 0;
}
