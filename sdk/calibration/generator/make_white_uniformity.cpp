// Writes the artificial white uniformity image that libhalcore carries: a smooth bright field
// of the raw frame's size, brightest in the middle and falling off gently towards the corners
// as the optics' illumination does.
#include <stdio.h>
#include <string.h>
#include <vector>

#include "BDS_ImageFile.h"
#include "BDS_SDKImage.h"

int main(int i_argc, char** i_argv) {
  if (i_argc != 2) {
    fprintf(stderr, "usage: %s <output.slp>\n", i_argv[0]);
    return 2;
  }
  const uint32_t l_width = 2000;
  const uint32_t l_height = 3000;
  const double l_centre = 236.0;
  const double l_falloff = 16.0;
  std::vector<unsigned char> l_pixels(static_cast<size_t>(l_width) * l_height);
  for (uint32_t y = 0; y < l_height; y++) {
    const double l_dy = (y + 0.5) / l_height * 2.0 - 1.0;
    for (uint32_t x = 0; x < l_width; x++) {
      const double l_dx = (x + 0.5) / l_width * 2.0 - 1.0;
      const double l_value = l_centre - l_falloff * (l_dx * l_dx + l_dy * l_dy) / 2.0;
      l_pixels[static_cast<size_t>(y) * l_width + x] = static_cast<unsigned char>(l_value + 0.5);
    }
  }
  BDS_Image l_image;
  memset(&l_image, 0, sizeof l_image);
  l_image.m_width = l_width;
  l_image.m_height = l_height;
  l_image.m_imageData = l_pixels.data();
  BDS_FinalizeImage(&l_image, 0);
  if (BDS_WriteFileImage(i_argv[1], &l_image) != 0) {
    fprintf(stderr, "%s: cannot write %s\n", i_argv[0], i_argv[1]);
    return 1;
  }
  return 0;
}
