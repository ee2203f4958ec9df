// Fuzz target: cross detection on an image of arbitrary size and content (the windows must stay
// inside whatever image they are given). Size from the first four bytes, pixels tiled from the
// rest over a bright page.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "CrossDetection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* i_data, size_t i_size) {
  if (i_size < 4) return 0;
  const int l_width = 1 + (int)((i_data[0] | i_data[1] << 8) % 1700);
  const int l_height = 1 + (int)((i_data[2] | i_data[3] << 8) % 1600);
  std::vector<unsigned char> l_image((size_t)l_width * l_height, 200);
  if (i_size > 4) {
    for (size_t i = 0; i < l_image.size(); ++i) l_image[i] = i_data[4 + i % (i_size - 4)];
  }
  unsigned char l_block[CROSSDETECTION_RESULT_SIZE];
  BDS_Buffer l_result = {CROSSDETECTION_RESULT_SIZE, l_block};
  CrossDetection_Analyse(l_image.data(), l_width, l_height, nullptr, &l_result, 0);
  return 0;
}
