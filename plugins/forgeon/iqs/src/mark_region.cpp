// Corner marks that show where a region was measured: a black disc under a white cross.
#include <stdint.h>

#include "IQSCompliance.h"

namespace {

// Half width of the disc for row offsets 0 to 9 (row 0, the centre row, is not cleared).
const int g_i_discHalfWidth[10] = {0, 9, 8, 8, 7, 7, 6, 5, 3, 1};

void Mark(unsigned char* io_pixels, int i_width, int i_x, int i_y) {
  auto l_at = [&](int i_dx, int i_dy) -> unsigned char& {
    return io_pixels[(int64_t)(i_y + i_dy) * i_width + i_x + i_dx];
  };
  for (int l_dy = 1; l_dy <= 9; ++l_dy)
    for (int l_dx = -g_i_discHalfWidth[l_dy]; l_dx <= g_i_discHalfWidth[l_dy]; ++l_dx) {
      l_at(l_dx, l_dy) = 0;
      l_at(l_dx, -l_dy) = 0;
    }
  for (int l_d = -8; l_d <= 8; ++l_d)
    for (int l_w = -1; l_w <= 1; ++l_w) {
      l_at(l_w, l_d) = 255;
      l_at(l_d, l_w) = 255;
    }
}

bool FarFromBorder(int64_t i_v, int i_extent) { return i_v > 9 && i_v < (int64_t)i_extent - 10; }

}  // namespace

int IQS_MarkRegion(unsigned char* io_pixels, int i_width, int i_height,
                   const IQS_Region* i_region) {
  const int64_t l_xs[4] = {i_region->x, (int64_t)i_region->x + i_region->w, i_region->x,
                           (int64_t)i_region->x + i_region->w};
  const int64_t l_ys[4] = {i_region->y, i_region->y, (int64_t)i_region->y + i_region->h,
                           (int64_t)i_region->y + i_region->h};
  for (int l_c = 0; l_c < 4; ++l_c) {
    if (!FarFromBorder(l_xs[l_c], i_width) || !FarFromBorder(l_ys[l_c], i_height)) return -1;
    Mark(io_pixels, i_width, (int)l_xs[l_c], (int)l_ys[l_c]);
  }
  return 0;
}
