#include "Deconvolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

double bruteStd(const Bytes& i_img, int i_w, int i_x, int i_y, int i_r) {
  double l_s = 0, l_s2 = 0, l_n = 0;
  for (int l_dy = -i_r; l_dy <= i_r; ++l_dy)
    for (int l_dx = -i_r; l_dx <= i_r; ++l_dx) {
      const double l_v = i_img[size_t(i_y + l_dy) * i_w + i_x + l_dx];
      l_s += l_v, l_s2 += l_v * l_v, l_n += 1;
    }
  const double l_mean = l_s / l_n;
  return std::sqrt(std::max(0.0, l_s2 / l_n - l_mean * l_mean));
}

TEST(DeconvolutionStdDev, MatchesBruteForceOnAFullSizeBrightFrame) {
  // A bright 1600 x 1500 frame of flat patches and noisy patches: single-precision
  // integrals of such a frame reach 6e8, where their rounding blurs a deviation of 0
  // into one near the flatness threshold. The window sums here are exact.
  const int l_w = 1600, l_h = 1500;
  std::mt19937 l_rng(3);
  Bytes l_img(size_t(l_w) * l_h);
  for (int l_y = 0; l_y < l_h; ++l_y)
    for (int l_x = 0; l_x < l_w; ++l_x) {
      const bool l_noisy = ((l_x / 50) + (l_y / 50)) % 2 == 0;
      l_img[size_t(l_y) * l_w + l_x] =
          static_cast<unsigned char>(l_noisy ? 200 + l_rng() % 56 : 250);
    }
  std::vector<float> l_std(l_img.size(), -1.0f);
  ASSERT_EQ(DECONV_OK, Deconvolution_LocalStdDev(l_img.data(), l_w, l_h, 2, l_std.data()));
  std::mt19937 l_pick(4);
  for (int l_k = 0; l_k < 20000; ++l_k) {
    const int l_x = 2 + int(l_pick() % (l_w - 4)), l_y = 2 + int(l_pick() % (l_h - 4));
    ASSERT_NEAR(bruteStd(l_img, l_w, l_x, l_y, 2), l_std[size_t(l_y) * l_w + l_x], 1e-4)
        << l_x << "," << l_y;
  }
  // Flat patches far down the frame are exactly flat.
  EXPECT_EQ(0.0f, l_std[size_t(1475) * l_w + 1525]);
  // Pixels whose window leaves the image get 0.
  for (int l_x : {0, 1, l_w - 2, l_w - 1}) EXPECT_EQ(0.0f, l_std[size_t(700) * l_w + l_x]);
  for (int l_y : {0, 1, l_h - 2, l_h - 1}) EXPECT_EQ(0.0f, l_std[size_t(l_y) * l_w + 700]);
}

TEST(DeconvolutionStdDev, OtherRadiiAndRefusals) {
  std::mt19937 l_rng(8);
  const int l_w = 41, l_h = 29;
  Bytes l_img(size_t(l_w) * l_h);
  for (auto& l_v : l_img) l_v = static_cast<unsigned char>(l_rng());
  std::vector<float> l_std(l_img.size());
  for (int l_r : {1, 3, 6}) {
    ASSERT_EQ(DECONV_OK, Deconvolution_LocalStdDev(l_img.data(), l_w, l_h, l_r, l_std.data()));
    for (int l_y = l_r; l_y < l_h - l_r; ++l_y)
      for (int l_x = l_r; l_x < l_w - l_r; ++l_x)
        ASSERT_NEAR(bruteStd(l_img, l_w, l_x, l_y, l_r), l_std[size_t(l_y) * l_w + l_x], 1e-3);
  }
  EXPECT_EQ(DECONV_ERR_ARGUMENT,
            Deconvolution_LocalStdDev(l_img.data(), l_w, l_h, 0, l_std.data()));
  EXPECT_EQ(DECONV_ERR_ARGUMENT,
            Deconvolution_LocalStdDev(l_img.data(), l_w, l_h, 7, l_std.data()));
  EXPECT_EQ(DECONV_ERR_ARGUMENT, Deconvolution_LocalStdDev(nullptr, l_w, l_h, 2, l_std.data()));
}

}  // namespace
