/*
 * Checks the block reduction of 8-bit images in its two stages, resampling to a grid and smoothing
 * spikes out of that grid, and then the combined call. Resampling of random images is compared
 * with a plain double-precision model, while smoothing and the uniform cases use small grids whose
 * results can be worked out by hand. Grid sizes are derived from the image size by rounding up, so
 * partly covered blocks count too. The tests share no state: each builds its own buffers and calls
 * the library directly.
 */
#include "BlackImageReduce.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The standard fixes the output of mt19937 for a given seed, so a failing pixel can be reproduced
// on another platform. The size_t cast makes the size product wider than int.
Bytes randomImage(int i_w, int i_h, unsigned i_seed) {
  std::mt19937 l_rng(i_seed);
  Bytes l_img(static_cast<size_t>(i_w) * i_h);
  for (auto& l_p : l_img) l_p = static_cast<unsigned char>(l_rng() & 0xFF);
  return l_img;
}

// For a non-negative i_a and positive i_b: 1600 / 32 gives 50, and 1601 / 32 gives (1601 + 31) /
// 32 = 51.
int ceilDiv(int i_a, int i_b) { return (i_a + i_b - 1) / i_b; }

// Straightforward double-precision bilinear sample, 0 outside the usable area.
int referenceSample(const Bytes& i_img, int i_w, int i_h, double i_x, double i_y) {
  const double l_u = std::floor(i_x), l_v = std::floor(i_y);
  // The sample needs the pixel to the right and the one below, so the last usable cell starts at
  // width - 2 and height - 2. A 1 x 1 image has no such cell and yields 0.
  if (l_u < 0 || l_v < 0 || l_u > i_w - 2 || l_v > i_h - 2) return 0;
  const double l_fx = i_x - l_u, l_fy = i_y - l_v;
  auto l_p = [&](int i_px, int i_py) { return double(i_img[size_t(i_py) * i_w + i_px]); };
  const int l_iu = int(l_u), l_iv = int(l_v);
  const double l_val = l_fy * (l_fx * l_p(l_iu + 1, l_iv + 1) + (1 - l_fx) * l_p(l_iu, l_iv + 1)) +
                       (1 - l_fy) * (l_fx * l_p(l_iu + 1, l_iv) + (1 - l_fx) * l_p(l_iu, l_iv));
  // Adding 0.5 before truncation rounds to nearest, which is enough because the value is never
  // negative.
  return int(l_val + 0.5);
}

TEST(BlackImageResample, SamplesBlockCentresLikeADoubleBilinear) {
  struct Case {
    int m_w, m_h;
  };
  // The sizes cover exact and partial blocks. For 97 x 45 the grid is 4 x 3 and x starts at 0.5,
  // so its last column at 96.5 is already past the usable area; 31 x 15 is smaller than one block.
  for (const Case l_c : {Case{1600, 1500}, Case{1601, 1500}, Case{2000, 3000}, Case{97, 45},
                         Case{31, 15}, Case{1, 1}}) {
    SCOPED_TRACE(testing::Message() << l_c.m_w << "x" << l_c.m_h);
    const int l_gw = ceilDiv(l_c.m_w, 32), l_gh = ceilDiv(l_c.m_h, 16);
    const Bytes l_img = randomImage(l_c.m_w, l_c.m_h, 7);
    // The 0xAA start value differs from the fill value 0, so a fill cell that is never written
    // shows up.
    Bytes l_grid(size_t(l_gw) * l_gh, 0xAA);
    ASSERT_EQ(0, BlackImage_Resample(l_img.data(), l_grid.data(), l_c.m_w, l_c.m_h, 32, 16, l_gw,
                                     l_gh, 1, 1, 0));
    // The lattice is centred on the image: half the distance between the first and last sample is
    // taken off the image centre. For a width of 2000 there are 63 columns, giving 1000 - 32 * 62
    // / 2 = 8.
    const double l_x0 = l_c.m_w / 2.0 - 32.0 * (l_gw - 1) / 2.0;
    const double l_y0 = l_c.m_h / 2.0 - 16.0 * (l_gh - 1) / 2.0;
    for (int l_i = 0; l_i < l_gh; ++l_i)
      for (int l_j = 0; l_j < l_gw; ++l_j)
        ASSERT_NEAR(referenceSample(l_img, l_c.m_w, l_c.m_h, l_x0 + 32.0 * l_j, l_y0 + 16.0 * l_i),
                    l_grid[size_t(l_i) * l_gw + l_j], 1)
            << "row " << l_i << " col " << l_j;
  }
}

TEST(BlackImageResample, FullFrameLatticeAndOddWidthFill) {
  // 1600 x 1500: 50 x 94 blocks sampled exactly at x = 16 + 32 j, y = 6 + 16 i.
  const Bytes l_img = randomImage(1600, 1500, 3);
  Bytes l_grid(50 * 94);
  ASSERT_EQ(0,
            BlackImage_Resample(l_img.data(), l_grid.data(), 1600, 1500, 32, 16, 50, 94, 1, 1, 0));
  // The sample positions are whole pixels here, so both interpolation fractions are 0 and the
  // source pixel must come back exactly, with no tolerance.
  for (int l_i = 0; l_i < 94; ++l_i)
    for (int l_j = 0; l_j < 50; ++l_j)
      ASSERT_EQ(l_img[size_t(6 + 16 * l_i) * 1600 + 16 + 32 * l_j], l_grid[size_t(l_i) * 50 + l_j]);

  // 1601 wide: 51 columns, the last one at x = 1600.5 lies past width - 2 and gets the fill.
  const Bytes l_bright(1601 * 1500, 200);
  Bytes l_grid51(51 * 94);
  ASSERT_EQ(0, BlackImage_Resample(l_bright.data(), l_grid51.data(), 1601, 1500, 32, 16, 51, 94, 1,
                                   1, 7));
  for (int l_i = 0; l_i < 94; ++l_i) {
    // Column 49 lies at x = 0.5 + 32 * 49 = 1568.5, still inside, so blending equal pixels must
    // leave 200.
    EXPECT_EQ(200, l_grid51[size_t(l_i) * 51 + 49]);
    EXPECT_EQ(7, l_grid51[size_t(l_i) * 51 + 50]);
  }
}

// One changed value in an otherwise flat grid. Since the neighbours are all 10, their mean is 10
// wherever the value sits, including at borders and corners.
struct SpikeCase {
  const char* m_name;
  int m_row, m_col;  // where the tested value sits in a 5 x 4 grid of 10
  int m_value;
  int m_expected;
};

// With a threshold of 5 a value is replaced only when it exceeds the mean by more than that: 15
// stays, 16 becomes 10. A value below the mean stays however far off it is.
TEST(BlackImageSmoothSpikes, ReplacesOnlyClearSpikes) {
  const SpikeCase l_cases[] = {
      {"inner spike", 2, 1, 40, 10},         {"inner at threshold", 2, 2, 15, 15},
      {"inner just above", 1, 2, 16, 10},    {"top-left corner", 0, 0, 90, 10},
      {"bottom-right corner", 4, 3, 90, 10}, {"top border", 0, 2, 70, 10},
      {"left border", 3, 0, 70, 10},         {"right border", 1, 3, 70, 10},
      {"bottom border", 4, 1, 70, 10},       {"dark value stays", 2, 1, 0, 0},
  };
  for (const SpikeCase& l_c : l_cases) {
    SCOPED_TRACE(l_c.m_name);
    Bytes l_grid(4 * 5, 10);
    l_grid[size_t(l_c.m_row) * 4 + l_c.m_col] = static_cast<unsigned char>(l_c.m_value);
    // Source and destination are the same buffer, so in-place smoothing is covered as well.
    ASSERT_EQ(0, BlackImage_SmoothSpikes(l_grid.data(), l_grid.data(), 4, 5, 5));
    for (int l_r = 0; l_r < 5; ++l_r)
      for (int l_col = 0; l_col < 4; ++l_col) {
        // The other cells must still be 10: a spike beside them raises their mean but gives them
        // no reason to change.
        const bool l_here = l_r == l_c.m_row && l_col == l_c.m_col;
        EXPECT_EQ(l_here ? l_c.m_expected : 10, l_grid[size_t(l_r) * 4 + l_col]);
      }
  }
}

TEST(BlackImageSmoothSpikes, ReplacedValuesFeedLaterTestsAndMeansUseIntegerDivision) {
  // 80 goes first and becomes (10 + 10 + 10 + 60) / 4 = 22; the 60 beside it is then
  // judged against that 22 and becomes (22 + 10 + 10 + 10) / 4 = 13.
  Bytes l_grid(5 * 3, 10);
  l_grid[1 * 5 + 1] = 80;
  l_grid[1 * 5 + 2] = 60;
  ASSERT_EQ(0, BlackImage_SmoothSpikes(l_grid.data(), l_grid.data(), 5, 3, 5));
  EXPECT_EQ(22, l_grid[1 * 5 + 1]);
  // Judged against the original 80, the 60 would become (80 + 10 + 10 + 10) / 4 = 27, so 13 proves
  // that replaced values are read back.
  EXPECT_EQ(13, l_grid[1 * 5 + 2]);

  // Distinct source and destination: the source is left alone.
  Bytes l_src(3 * 3, 10), l_dst(3 * 3, 0);
  l_src[4] = 11 + 30;
  l_src[3] = 13;
  ASSERT_EQ(0, BlackImage_SmoothSpikes(l_src.data(), l_dst.data(), 3, 3, 5));
  EXPECT_EQ(41, l_src[4]);
  // 43 / 4 is 10.75, and integer division drops the fraction to give 10.
  EXPECT_EQ((13 + 10 + 10 + 10) / 4, l_dst[4]);
}

TEST(BlackImageReduce, UniformAndNarrowImages) {
  struct Case {
    int m_w, m_h;
  };
  // Narrow images give grids of one block across; exact-size buffers let the sanitizer
  // build catch any read outside them.
  for (const Case l_c : {Case{1600, 1500}, Case{32, 1500}, Case{1600, 16}, Case{20, 10}}) {
    SCOPED_TRACE(testing::Message() << l_c.m_w << "x" << l_c.m_h);
    const int l_gw = ceilDiv(l_c.m_w, 32), l_gh = ceilDiv(l_c.m_h, 16);
    const Bytes l_black(size_t(l_c.m_w) * l_c.m_h, 12);
    // The 0xEE start value cannot be mistaken for the expected 12, so an unwritten cell fails the
    // test.
    Bytes l_grid(size_t(l_gw) * l_gh, 0xEE);
    ASSERT_EQ(
        0, BlackImage_Reduce(l_c.m_w, l_c.m_h, l_gw, l_gh, 32, 16, l_black.data(), l_grid.data()));
    // Every block centre lies inside the image for these sizes.
    for (unsigned char l_v : l_grid) ASSERT_EQ(12, l_v);
  }
}

// A grid with one row or one column keeps its spike, although 90 is far above the threshold over
// its neighbours.
TEST(BlackImageReduce, SingleRowGridIsNotSmoothed) {
  Bytes l_grid = {10, 90, 10};
  ASSERT_EQ(0, BlackImage_SmoothSpikes(l_grid.data(), l_grid.data(), 3, 1, 5));
  EXPECT_EQ((Bytes{10, 90, 10}), l_grid);
  Bytes l_column = {10, 90, 10};
  ASSERT_EQ(0, BlackImage_SmoothSpikes(l_column.data(), l_column.data(), 1, 3, 5));
  EXPECT_EQ((Bytes{10, 90, 10}), l_column);
}

TEST(BlackImageReduce, RefusesMissingBuffersAndEmptySizes) {
  // Each call below spoils one argument and keeps the rest usable, so a refusal can be traced to
  // that argument.
  unsigned char l_px[4] = {0, 0, 0, 0};
  EXPECT_EQ(BLACKIMAGE_ERR_ARGUMENT, BlackImage_Reduce(2, 2, 1, 1, 32, 16, nullptr, l_px));
  EXPECT_EQ(BLACKIMAGE_ERR_ARGUMENT, BlackImage_Reduce(2, 2, 1, 1, 32, 16, l_px, nullptr));
  EXPECT_EQ(BLACKIMAGE_ERR_ARGUMENT, BlackImage_Reduce(0, 2, 1, 1, 32, 16, l_px, l_px));
  EXPECT_EQ(BLACKIMAGE_ERR_ARGUMENT, BlackImage_Reduce(2, 2, 0, 1, 32, 16, l_px, l_px));
  EXPECT_STREQ("BlackImage library v1.0", BlackImage_GetVersion());
}

}  // namespace
