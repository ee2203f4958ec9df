#include "BlackImageExpand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

int ceilDiv(int i_a, int i_b) { return (i_a + i_b - 1) / i_b; }

// Double-precision bilinear with exact positions (column j at j * gw / width), the same
// hold rules at the far edges, and a one-value axis read as constant.
Bytes referenceExpand(const Bytes& i_grid, int i_gw, int i_gh, int i_w, int i_h) {
  Bytes l_out(size_t(i_w) * i_h);
  const int l_lastCol = std::max(i_gw - 2, 0), l_lastRow = std::max(i_gh - 2, 0);
  auto l_at = [&](int i_r, int i_c) {
    return double(i_grid[size_t(std::min(i_r, i_gh - 1)) * i_gw + std::min(i_c, i_gw - 1)]);
  };
  int l_g = 0;
  for (int l_row = 0; l_row < i_h; ++l_row) {
    const double l_y = double(l_row) * i_gh / i_h;
    const int l_r = int(std::floor(l_y));
    if (l_r > l_lastRow) {
      std::copy_n(&l_out[size_t(l_row - 1) * i_w], i_w, &l_out[size_t(l_row) * i_w]);
      continue;
    }
    const double l_fy = l_y - l_r;
    for (int l_col = 0; l_col < i_w; ++l_col) {
      const double l_x = double(l_col) * i_gw / i_w;
      const int l_c = int(std::floor(l_x));
      if (l_c <= l_lastCol) {
        const double l_fx = l_x - l_c;
        const double l_top = l_fx * l_at(l_r, l_c + 1) + (1 - l_fx) * l_at(l_r, l_c);
        const double l_bot = l_fx * l_at(l_r + 1, l_c + 1) + (1 - l_fx) * l_at(l_r + 1, l_c);
        l_g = int(l_bot * l_fy + l_top * (1 - l_fy) + 0.5);
      }
      l_out[size_t(l_row) * i_w + l_col] = static_cast<unsigned char>(l_g);
    }
  }
  return l_out;
}

TEST(BlackImageExpand, MatchesDoubleBilinearWithinOne) {
  struct Case {
    int m_w, m_h;
  };
  // Full frame, raw frame, two-block grids and grids one block across (exact-size buffers
  // so the sanitizer build sees any read past the grid). The grid is smooth like a real
  // black image: positions advance by float addition, and over 3000 rows their drift of a
  // few hundredths of a grid step only stays below one grey level on a smooth grid.
  for (const Case l_c : {Case{1600, 1500}, Case{2000, 3000}, Case{33, 17}, Case{64, 32},
                         Case{1600, 16}, Case{32, 1500}, Case{20, 10}}) {
    SCOPED_TRACE(testing::Message() << l_c.m_w << "x" << l_c.m_h);
    const int l_gw = ceilDiv(l_c.m_w, 32), l_gh = ceilDiv(l_c.m_h, 16);
    Bytes l_grid(size_t(l_gw) * l_gh);
    for (int l_r = 0; l_r < l_gh; ++l_r)
      for (int l_col = 0; l_col < l_gw; ++l_col)
        l_grid[size_t(l_r) * l_gw + l_col] = static_cast<unsigned char>(
            std::lround(24 + 10 * std::sin(l_r / 7.0) + 8 * std::cos(l_col / 5.0)));
    Bytes l_img(size_t(l_c.m_w) * l_c.m_h, 0xEE);
    ASSERT_EQ(0, BlackImage_Expand(l_gw, l_gh, l_c.m_w, l_c.m_h, l_grid.data(), l_img.data()));
    const Bytes l_ref = referenceExpand(l_grid, l_gw, l_gh, l_c.m_w, l_c.m_h);
    int l_worst = 0;
    for (size_t l_i = 0; l_i < l_img.size(); ++l_i)
      l_worst = std::max(l_worst, std::abs(int(l_img[l_i]) - int(l_ref[l_i])));
    EXPECT_LE(l_worst, 1);
  }
}

TEST(BlackImageExpand, SharpGridMatchesDoubleBilinearOnSmallSensors) {
  // Block-multiple sizes: exact steps, no drift, so any grid matches within one grey level.
  std::mt19937 l_rng(11);
  for (int l_w : {64, 96, 256}) {
    const int l_h = l_w / 2, l_gw = ceilDiv(l_w, 32), l_gh = ceilDiv(l_h, 16);
    Bytes l_grid(size_t(l_gw) * l_gh);
    for (auto& l_v : l_grid) l_v = static_cast<unsigned char>(l_rng() % 256);
    Bytes l_img(size_t(l_w) * l_h);
    ASSERT_EQ(0, BlackImage_Expand(l_gw, l_gh, l_w, l_h, l_grid.data(), l_img.data()));
    const Bytes l_ref = referenceExpand(l_grid, l_gw, l_gh, l_w, l_h);
    for (size_t l_i = 0; l_i < l_img.size(); ++l_i)
      ASSERT_NEAR(l_img[l_i], l_ref[l_i], 1) << l_w << " pixel " << l_i;
  }
}

TEST(BlackImageExpand, TwoByTwoGridRampAndRepeatedEdges) {
  // 64 x 32: grid columns 0 and 64; column j gets 2 j up to 31, then 62; rows 16..31 repeat row 15.
  const Bytes l_grid = {0, 64, 0, 64};
  Bytes l_img(64 * 32);
  ASSERT_EQ(0, BlackImage_Expand(2, 2, 64, 32, l_grid.data(), l_img.data()));
  for (int l_row = 0; l_row < 32; ++l_row)
    for (int l_col = 0; l_col < 64; ++l_col)
      ASSERT_EQ(l_col < 32 ? 2 * l_col : 62, l_img[size_t(l_row) * 64 + l_col])
          << "row " << l_row << " col " << l_col;
}

TEST(BlackImageExpand, FullFrameHoldsTheLastInterpolatedColumn) {
  // 1600 x 1500, 50 x 94 grid: columns 1568..1599 repeat column 1567.
  std::mt19937 l_rng(5);
  Bytes l_grid(50 * 94);
  for (auto& l_v : l_grid) l_v = static_cast<unsigned char>(l_rng() % 256);
  Bytes l_img(1600 * 1500);
  ASSERT_EQ(0, BlackImage_Expand(50, 94, 1600, 1500, l_grid.data(), l_img.data()));
  for (int l_row = 0; l_row < 1500; ++l_row) {
    const unsigned char* l_line = &l_img[size_t(l_row) * 1600];
    for (int l_col = 1568; l_col < 1600; ++l_col) ASSERT_EQ(l_line[1567], l_line[l_col]);
    // Column 32 c stands on grid column c in the first grid row's band.
    if (l_row == 0) {
      for (int l_c = 0; l_c < 49; ++l_c) ASSERT_EQ(l_grid[size_t(l_c)], l_line[32 * l_c]);
    }
  }
}

TEST(BlackImageExpand, UniformGridGivesUniformImage) {
  for (int l_value : {0, 12, 255}) {
    const Bytes l_grid(50 * 94, static_cast<unsigned char>(l_value));
    Bytes l_img(1600 * 1500, 0x5A);
    ASSERT_EQ(0, BlackImage_Expand(50, 94, 1600, 1500, l_grid.data(), l_img.data()));
    EXPECT_TRUE(
        std::all_of(l_img.begin(), l_img.end(), [&](unsigned char v) { return v == l_value; }));
  }
}

TEST(BlackImageExpand, RefusesMissingBuffersAndEmptySizes) {
  unsigned char l_px[4] = {};
  EXPECT_EQ(BLACKIMAGE_ERR_ARGUMENT, BlackImage_Expand(1, 1, 2, 2, nullptr, l_px));
  EXPECT_EQ(BLACKIMAGE_ERR_ARGUMENT, BlackImage_Expand(1, 1, 2, 2, l_px, nullptr));
  EXPECT_EQ(BLACKIMAGE_ERR_ARGUMENT, BlackImage_Expand(0, 1, 2, 2, l_px, l_px));
  EXPECT_EQ(BLACKIMAGE_ERR_ARGUMENT, BlackImage_Expand(1, 1, 2, 0, l_px, l_px));
}

}  // namespace
