// The two outer rows and columns, where the 5 x 5 window does not fit.
#include "deconvolution_filter.h"

#include <cstddef>
#include <initializer_list>

namespace deconvolution {

void filterBorders(const unsigned char* i_src, unsigned char* io_dst, int i_width, int i_height) {
  const size_t l_w = static_cast<size_t>(i_width);
  auto l_at = [&](int i_y, int i_x) -> int { return i_src[static_cast<size_t>(i_y) * l_w + static_cast<size_t>(i_x)]; };
  auto l_put = [&](int i_y, int i_x, int i_sum) {
    io_dst[static_cast<size_t>(i_y) * l_w + static_cast<size_t>(i_x)] = static_cast<unsigned char>(i_sum >> 2);
  };
  const int l_lastX = i_width - 1, l_lastY = i_height - 1;
  for (int l_y = 0; l_y < i_height; ++l_y) {
    // Row 1 stands in above row 0; the last row stands in below itself.
    const int l_up = l_y == 0 ? 1 : l_y - 1;
    const int l_down = l_y == l_lastY ? l_y : l_y + 1;
    for (int l_x : {0, 1})
      l_put(l_y, l_x, l_at(l_y, l_x) + l_at(l_up, l_x) + l_at(l_down, l_x) + l_at(l_y, l_x + 1));
    for (int l_x : {l_lastX - 1, l_lastX})
      l_put(l_y, l_x, l_at(l_y, l_x) + l_at(l_up, l_x) + l_at(l_down, l_x) + l_at(l_y, l_x - 1));
  }
  for (int l_x = 2; l_x <= l_lastX - 2; ++l_x) {
    for (int l_y : {0, 1})
      l_put(l_y, l_x, l_at(l_y, l_x) + l_at(l_y, l_x - 1) + l_at(l_y, l_x + 1) + l_at(l_y + 1, l_x));
    for (int l_y : {l_lastY - 1, l_lastY})
      l_put(l_y, l_x, l_at(l_y, l_x) + l_at(l_y, l_x - 1) + l_at(l_y, l_x + 1) + l_at(l_y - 1, l_x));
  }
}

}  // namespace deconvolution
