// The two halves of the black-image path: Forgeon's reduction feeds Orisca's expansion.
#include "BlackImageExpand.h"
#include "BlackImageReduce.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(BlackImageRoundTrip, RampSurvivesReduceThenExpandShiftedHalfABlock) {
  // A ramp a x + b y is sampled at block centres and restored with each grid value at its
  // block's top-left corner, so the result is the ramp half a block (16, 8) further on.
  const int l_w = 640, l_h = 320, l_gw = 20, l_gh = 20;
  const double l_a = 0.25, l_b = 0.25;  // stays below 255
  std::vector<unsigned char> l_black(size_t(l_w) * l_h);
  for (int l_y = 0; l_y < l_h; ++l_y)
    for (int l_x = 0; l_x < l_w; ++l_x)
      l_black[size_t(l_y) * l_w + l_x] =
          static_cast<unsigned char>(std::lround(l_a * l_x + l_b * l_y));
  std::vector<unsigned char> l_grid(size_t(l_gw) * l_gh);
  ASSERT_EQ(0, BlackImage_Reduce(l_w, l_h, l_gw, l_gh, 32, 16, l_black.data(), l_grid.data()));
  std::vector<unsigned char> l_out(l_black.size());
  ASSERT_EQ(0, BlackImage_Expand(l_gw, l_gh, l_w, l_h, l_grid.data(), l_out.data()));

  const int l_lastX = 32 * (l_gw - 1) - 1, l_lastY = 16 * (l_gh - 1) - 1;
  for (int l_y = 0; l_y < l_h; ++l_y)
    for (int l_x = 0; l_x < l_w; ++l_x) {
      const int l_ex = std::min(l_x, l_lastX), l_ey = std::min(l_y, l_lastY);
      const double l_expected = l_a * (l_ex + 16) + l_b * (l_ey + 8);
      ASSERT_LE(std::fabs(l_out[size_t(l_y) * l_w + l_x] - l_expected), 1.0)
          << "x " << l_x << " y " << l_y;
    }
}

}  // namespace
