/*
 * Copies a rectangle out of a one-byte-per-pixel image into newly allocated pixels. The centred
 * crop only works out the corner and hands over to the general crop, which checks the window and
 * copies it row by row. The destination's width and height are inputs that set the window; its
 * pixel pointer must be null on entry and is set only on success, when the caller becomes the
 * owner of the pixels.
 */
#include <string.h>

#include "BDS_ImageCounters.h"
#include "BDS_SDKCalibration.h"

namespace {
bool BDS_CropRecordsUsable(const BDS_Image* i_source, const BDS_Image* i_destination) {
  // A destination that already has pixels is refused, because setting its pointer would lose them.
  return i_source && i_source->m_imageData && i_destination && !i_destination->m_imageData;
}
}  // namespace

int CropRawImage(const BDS_Image* i_source, BDS_Image* io_destination, int i_top, int i_left) {
  if (!BDS_CropRecordsUsable(i_source, io_destination)) return -1;
  const uint64_t l_width = io_destination->m_width;
  const uint64_t l_height = io_destination->m_height;
  // The window must lie wholly inside the source, in 64 bits so that no sum wraps.
  if (l_width * l_height == 0 || i_top < 0 || i_left < 0 ||
      static_cast<uint64_t>(i_top) + l_height > i_source->m_height ||
      static_cast<uint64_t>(i_left) + l_width > i_source->m_width)
    return -4;
  unsigned char* l_pixels = BDS_imageAllocate(l_width * l_height);
  if (!l_pixels) return -3;
  for (uint64_t i = 0; i < l_height; i++)
    memcpy(l_pixels + i * l_width,
           i_source->m_imageData + (i_top + i) * i_source->m_width + static_cast<uint64_t>(i_left),
           l_width);
  io_destination->m_imageData = l_pixels;
  return 0;
}

int CenterCropRawImage(BDS_Image* io_destination, const BDS_Image* i_source) {
  if (!BDS_CropRecordsUsable(i_source, io_destination)) return -1;
  const int64_t l_top = (static_cast<int64_t>(i_source->m_height) - io_destination->m_height) / 2;
  // An odd margin rounds down: 7 columns out of 10 start at column 1. A destination one pixel
  // larger gives -1 / 2 = 0, so it is the crop's own bounds test that refuses it.
  const int64_t l_left = (static_cast<int64_t>(i_source->m_width) - io_destination->m_width) / 2;
  // A destination larger than the source gives a negative corner, refused by the crop.
  if (l_top < 0 || l_left < 0) return -4;
  return CropRawImage(i_source, io_destination, static_cast<int>(l_top), static_cast<int>(l_left));
}
