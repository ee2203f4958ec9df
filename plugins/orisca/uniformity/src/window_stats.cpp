// Statistics of the central half of an image, for the white and black levels.
#include "uniformity_filters.h"

#include <cstddef>

namespace uniformity {

WindowStats centralWindowStats(const unsigned char* i_img, int i_width, int i_height, int i_lower,
                               int i_upper) {
  // Both limits are exclusive, so even an upper bound of 0 leaves out saturated pixels of 255.
  const int l_upper = i_upper == 0 ? 255 : i_upper;
  const size_t l_w = static_cast<size_t>(i_width);
  int l_max = -1, l_min = 256;
  uint64_t l_sum = 0, l_count = 0;
  // At height 40 this covers rows 10 to 29. A side under 4 pixels leaves the region empty.
  for (int l_y = i_height / 2 - i_height / 4; l_y < i_height / 2 + i_height / 4; ++l_y) {
    const unsigned char* l_row = i_img + static_cast<size_t>(l_y) * l_w;
    for (int l_x = i_width / 2 - i_width / 4; l_x < i_width / 2 + i_width / 4; ++l_x) {
      const int l_v = l_row[l_x];
      if (l_v <= i_lower || l_v >= l_upper) continue;
      if (l_v > l_max) l_max = l_v;
      if (l_v < l_min) l_min = l_v;
      l_sum += static_cast<uint64_t>(l_v);
      ++l_count;
    }
  }
  // Avoids a division by zero when no pixel counted; callers see a maximum and mean of 0.
  if (l_count == 0) return WindowStats{0, 255, 0};
  return WindowStats{l_max, l_min, static_cast<int>(l_sum / l_count)};
}

}  // namespace uniformity
