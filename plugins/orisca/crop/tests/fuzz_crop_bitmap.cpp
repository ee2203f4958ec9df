// Fuzz target: the single-finger crop of a source of arbitrary size (at least the window's)
// and content, the pixels tiled from the input.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "DTPR_Crop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* i_data, size_t i_size) {
  if (i_size < 2) return 0;
  const int l_width = 799 + i_data[0] % 64;
  const int l_height = 749 + i_data[1] % 64;
  std::vector<unsigned char> l_source((size_t)l_width * l_height, 235);
  if (i_size > 2) {
    for (size_t i = 0; i < l_source.size(); ++i) l_source[i] = i_data[2 + i % (i_size - 2)];
  }
  std::vector<unsigned char> l_crop((size_t)DTPR_CROP_WIDTH * DTPR_CROP_HEIGHT);
  DTPR_CropBitmap(nullptr, l_source.data(), l_width, l_height, l_crop.data(), DTPR_CROP_WIDTH,
                  DTPR_CROP_HEIGHT);
  return 0;
}
