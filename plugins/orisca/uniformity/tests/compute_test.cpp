/*
 * Drives the computation of the flat-field tables through the library's calls and judges the
 * tables by what they do to frames. The state lives in the library, not in the test: Compute fills
 * it, Apply reads it and Free empties it, so a new computation needs a release first. The mode in
 * force decides whether a release keeps the column offsets and whether the next computation takes
 * them over. The last test rebuilds the statistics itself, with the library's own filters, and
 * compares the corrected levels with them.
 */
#include "uniformity_fixture.h"
#include "uniformity_filters.h"
#include "uniformity_state.h"

#include <algorithm>
#include <functional>
#include <random>

namespace {

TEST_F(Uniformity, RefusedComputationsLeaveNothingBehind) {
  struct Case {
    const char* m_name;
    int m_w, m_h;
    int m_whiteLevel, m_blackLevel;
    bool m_nullWhite, m_nullBlack;
    int m_type;
    int m_rc;
  };
  // The row named "white below black" has white 40 above black 30. It is refused because 40 lies
  // below the white window, which starts above 150, so no pixel counts towards the white maximum.
  const Case l_cases[] = {
      {"null white", 40, 40, 200, 20, true, false, 1, GU_ERR_ARGUMENT},
      {"null black", 40, 40, 200, 20, false, true, 1, GU_ERR_ARGUMENT},
      {"zero width", 0, 40, 200, 20, false, false, 1, GU_ERR_ARGUMENT},
      {"zero height", 40, 0, 200, 20, false, false, 1, GU_ERR_ARGUMENT},
      {"negative width", -4, 40, 200, 20, false, false, 1, GU_ERR_ARGUMENT},
      {"unknown output type", 40, 40, 200, 20, false, false, 3, GU_ERR_ARGUMENT},
      {"white below black", 40, 40, 40, 30, false, false, 1, GU_ERR_WHITE_BELOW},
      {"too narrow for offset blocks", 9, 40, 200, 20, false, false, 1, GU_ERR_ARGUMENT},
      {"too short for offset blocks", 40, 9, 200, 20, false, false, 1, GU_ERR_ARGUMENT},
  };
  for (const Case& l_c : l_cases) {
    SCOPED_TRACE(l_c.m_name);
    reset();
    // Sizes of zero or less still get a buffer with pixels, so the pointers are valid and the
    // refusal comes from the size. It also keeps -4 from turning into a huge size_t.
    const size_t l_n = size_t(std::max(l_c.m_w, 1)) * std::max(l_c.m_h, 1);
    Bytes l_white(l_n, static_cast<unsigned char>(l_c.m_whiteLevel));
    Bytes l_black(l_n, static_cast<unsigned char>(l_c.m_blackLevel));
    EXPECT_EQ(l_c.m_rc, GlobalUniformity_Compute(l_c.m_nullWhite ? nullptr : l_white.data(),
                                                 l_c.m_nullBlack ? nullptr : l_black.data(),
                                                 l_c.m_w, l_c.m_h, l_c.m_type));
    EXPECT_FALSE(uniformity::tablesHeld());
    EXPECT_EQ(GU_OUTPUT_NONE, GlobalUniformity_GetType());
    Bytes l_frame(l_n, 99);
    // The missing state is reported even where the size is invalid too, as with width 0.
    EXPECT_EQ(GU_ERR_STATE,
              GlobalUniformity_Apply(l_frame.data(), l_frame.data(), l_c.m_w, l_c.m_h, 1));
    // The next calibration starts clean.
    EXPECT_EQ(0, computeIdentity(40, 40, GU_OUTPUT_NONE));
  }
}

// The first computation's stretch curve must still be at work afterwards: it turns 125 into 127,
// while the refused one would have left 125.
TEST_F(Uniformity, SecondComputationIsRefusedAndKeepsTheFirst) {
  ASSERT_EQ(0, computeIdentity(40, 40, GU_OUTPUT_STRETCH));
  EXPECT_EQ(GU_ERR_STATE, computeIdentity(40, 40, GU_OUTPUT_NONE));
  EXPECT_EQ(GU_OUTPUT_STRETCH, GlobalUniformity_GetType());
  // A value no call here is expected to return, so the 0 checked below must have been stored by
  // correct().
  int l_rc = -100;
  EXPECT_EQ(127, correct(Bytes(40 * 40, 125), 40, 40, &l_rc)[0]);
  EXPECT_EQ(0, l_rc);
}

TEST_F(Uniformity, ModeAndTypeSettings) {
  EXPECT_EQ(GU_ERR_ARGUMENT, GlobalUniformity_SetMode(2));
  EXPECT_EQ(GU_ERR_ARGUMENT, GlobalUniformity_SetMode(-1));
  ASSERT_EQ(0, computeIdentity(40, 40, GU_OUTPUT_TONE_CURVE));
  EXPECT_EQ(GU_OUTPUT_TONE_CURVE, GlobalUniformity_GetType());
  EXPECT_EQ(0, GlobalUniformity_Free());
  EXPECT_EQ(GU_OUTPUT_TONE_CURVE, GlobalUniformity_GetType()) << "the type survives a release";
  EXPECT_FALSE(uniformity::tablesHeld());
  // The fixture relies on this: reset() releases without knowing whether anything is held.
  EXPECT_EQ(0, GlobalUniformity_Free()) << "releasing twice is harmless";
  EXPECT_STREQ("GlobalUniformity library v1.5", GlobalUniformity_GetVersion());
}

// Black image whose first offset block has odd columns 3 below its even ones.
Bytes blackWithOffsetBlock(int i_w, int i_h) {
  // Columns 0, 2 and 4 of rows 0 to 4 get 23, so the odd columns there receive the offset 23 - 20
  // = +3.
  Bytes l_black(size_t(i_w) * i_h, 20);
  for (int l_y = 0; l_y < 5; ++l_y)
    for (int l_x = 0; l_x < 5; l_x += 2) l_black[size_t(l_y) * i_w + l_x] = 23;
  return l_black;
}

// Corrects one value in place within a frame of 128, a level the column offsets leave alone
// because they apply below 50 only.
int correctedAt(int i_w, int i_h, int i_x, int i_y, int i_value, int* o_rc = nullptr) {
  Bytes l_frame(size_t(i_w) * i_h, 128);
  l_frame[size_t(i_y) * i_w + i_x] = static_cast<unsigned char>(i_value);
  const int l_rc = GlobalUniformity_Apply(l_frame.data(), l_frame.data(), i_w, i_h, 1);
  if (o_rc) *o_rc = l_rc;
  return l_frame[size_t(i_y) * i_w + i_x];
}

// The probe is column 1 of row 0, inside the offset block. Its black level is 20, so the gain is
// neutral there and a 40 shows the offset directly: 43 with it, 40 without.
TEST_F(Uniformity, RecomputationKeepsTheColumnOffsetsOfItsSize) {
  Bytes l_white(40 * 40, 200), l_black = blackWithOffsetBlock(40, 40);
  const Bytes l_blackGiven = l_black;
  ASSERT_EQ(0, GlobalUniformity_Compute(l_white.data(), l_black.data(), 40, 40, GU_OUTPUT_NONE));
  EXPECT_NE(l_blackGiven, l_black) << "mode 0 smooths the caller's black image";
  EXPECT_EQ(43, correctedAt(40, 40, 1, 0, 40));

  // Clean-sensor recomputation: the offsets stay, the black image is used as given.
  ASSERT_EQ(0, GlobalUniformity_SetMode(GU_MODE_RECOMPUTE));
  // The mode must be set before the release: in mode 1 it keeps the column offsets, in mode 0 it
  // would drop them.
  ASSERT_EQ(0, GlobalUniformity_Free());
  EXPECT_TRUE(uniformity::tablesHeld());
  Bytes l_uniformBlack(40 * 40, 20);
  // A lone 45 among 20s is what smoothing would alter, so finding it unchanged shows that none
  // took place. It does not move the black mean of the central 20 x 20 pixels: (399 x 20 + 45) /
  // 400 = 20 in whole numbers.
  l_uniformBlack[20 * 40 + 20] = 45;
  const Bytes l_before = l_uniformBlack;
  ASSERT_EQ(
      0, GlobalUniformity_Compute(l_white.data(), l_uniformBlack.data(), 40, 40, GU_OUTPUT_NONE));
  EXPECT_EQ(l_before, l_uniformBlack) << "mode 1 leaves the black image alone";
  EXPECT_EQ(43, correctedAt(40, 40, 1, 0, 40));

  // A recomputation for another size finds no offsets of its size: they count as zero.
  ASSERT_EQ(0, GlobalUniformity_Free());
  ASSERT_EQ(0, computeIdentity(48, 48, GU_OUTPUT_NONE));
  EXPECT_EQ(40, correctedAt(48, 48, 1, 0, 40));
  int l_rc = 0;
  correctedAt(40, 40, 1, 0, 40, &l_rc);
  EXPECT_EQ(GU_ERR_SIZE, l_rc) << "tables of 48 x 48 refuse a 40 x 40 frame";

  // A session close (mode 0 release) drops the offsets too.
  ASSERT_EQ(0, GlobalUniformity_SetMode(GU_MODE_BLACK_GIVEN));
  ASSERT_EQ(0, GlobalUniformity_Free());
  EXPECT_FALSE(uniformity::tablesHeld());
}

// The black image does contain an offset block, yet mode 1 derives nothing from it: the 40 stays
// 40 instead of becoming 43.
TEST_F(Uniformity, RecomputationWithoutEarlierOffsetsUsesZero) {
  ASSERT_EQ(0, GlobalUniformity_SetMode(GU_MODE_RECOMPUTE));
  Bytes l_white(40 * 40, 200), l_black = blackWithOffsetBlock(40, 40);
  ASSERT_EQ(0, GlobalUniformity_Compute(l_white.data(), l_black.data(), 40, 40, GU_OUTPUT_NONE));
  EXPECT_EQ(40, correctedAt(40, 40, 1, 0, 40));
}

TEST_F(Uniformity, PiecewiseConstantImagesMapBlackToMeanAndWhiteToMaximum) {
  // White and black made of constant patches on two different tilings. The tables are
  // built from the smoothed white and black images, so those are what must come out as
  // the white maximum and the black mean of the central window: the black exactly (up to
  // one), the white within one below (the gain is truncated). Checked inside the patches,
  // where no column-offset block straddles two black levels.
  const int l_w = 160, l_h = 120, l_whiteTile = 30, l_blackTileW = 40, l_blackTileH = 24;
  std::mt19937 l_rng(2024);
  // Both ranges lie inside the default windows, so each patch level can count in the statistics.
  // The standard leaves this distribution's algorithm open, so the levels may differ between
  // libraries despite the fixed seed, and the checks must hold for whatever is drawn.
  std::uniform_int_distribution<int> l_whiteLevel(160, 245), l_blackLevel(8, 46);
  std::vector<int> l_whitePatch(64), l_blackPatch(64);
  for (int& l_v : l_whitePatch) l_v = l_whiteLevel(l_rng);
  for (int& l_v : l_blackPatch) l_v = l_blackLevel(l_rng);
  Bytes l_white(size_t(l_w) * l_h), l_black(l_white.size());
  for (int l_y = 0; l_y < l_h; ++l_y)
    for (int l_x = 0; l_x < l_w; ++l_x) {
      // The 8 is the row stride of the patch tables, not the number of tiles across. The highest
      // indices used are 3 x 8 + 5 = 29 for white and 4 x 8 + 3 = 35 for black, within the 64
      // entries.
      l_white[size_t(l_y) * l_w + l_x] =
          static_cast<unsigned char>(l_whitePatch[(l_y / l_whiteTile) * 8 + l_x / l_whiteTile]);
      l_black[size_t(l_y) * l_w + l_x] =
          static_cast<unsigned char>(l_blackPatch[(l_y / l_blackTileH) * 8 + l_x / l_blackTileW]);
    }

  Bytes l_blackSmooth = l_black;  // smoothed in place by the computation
  ASSERT_EQ(
      0, GlobalUniformity_Compute(l_white.data(), l_blackSmooth.data(), l_w, l_h, GU_OUTPUT_NONE));
  // The white image is not smoothed in place, so the test filters a copy: spikes first, then the
  // Gaussian, which would otherwise spread them.
  Bytes l_whiteSmooth = l_white;
  ASSERT_EQ(0,
            uniformity::removeSpikes(l_whiteSmooth.data(), l_w, l_h, uniformity::k_spikeThreshold));
  ASSERT_EQ(0,
            uniformity::smoothGaussian(l_whiteSmooth.data(), l_w, l_h, uniformity::k_smoothSize));

  // The same statistics over the central half of each side, columns 40 to 119 and rows 30 to 89.
  // The limits below repeat the default window bounds and must change with them.
  int l_wmax = 0;
  long l_bsum = 0, l_bcount = 0;
  for (int l_y = l_h / 4; l_y < 3 * l_h / 4; ++l_y)
    for (int l_x = l_w / 4; l_x < 3 * l_w / 4; ++l_x) {
      const int l_wv = l_whiteSmooth[size_t(l_y) * l_w + l_x],
                l_bv = l_blackSmooth[size_t(l_y) * l_w + l_x];
      if (l_wv > 150 && l_wv < 250) l_wmax = std::max(l_wmax, l_wv);
      if (l_bv > 5 && l_bv < 50) l_bsum += l_bv, ++l_bcount;
    }
  ASSERT_GT(l_bcount, 0);
  const int l_bmean = int(l_bsum / l_bcount);
  // With maximum 240, black mean 25, white 200 and black 30, the gain is 215 x 4096 / 170 = 5180
  // and the offset 25 x 4096 - 5180 x 30 = -53000. White gives 983000 >> 12 = 239, one below the
  // maximum through the truncated gain, and black gives 102400 >> 12 = 25 exactly.
  const Bytes l_cw = correct(l_whiteSmooth, l_w, l_h), l_cb = correct(l_blackSmooth, l_w, l_h);

  auto l_inside = [](int i_v, int i_tile, int i_extent) {
    const int l_o = i_v % i_tile;
    return l_o >= 6 && l_o < i_tile - 6 && i_v >= 6 && i_v < i_extent - 6;
  };
  int l_checked = 0;
  for (int l_y = 0; l_y < l_h; ++l_y)
    for (int l_x = 0; l_x < l_w; ++l_x) {
      // Only the black tiling is avoided. White edges may be checked, because the gain is built
      // from the smoothed white at each pixel.
      if (!l_inside(l_x, l_blackTileW, l_w) || !l_inside(l_y, l_blackTileH, l_h)) continue;
      ++l_checked;
      const int l_cwv = l_cw[size_t(l_y) * l_w + l_x];
      ASSERT_TRUE(l_cwv == l_wmax || l_cwv == l_wmax - 1)
          << l_cwv << " vs " << l_wmax << " at " << l_x << "," << l_y;
      ASSERT_NEAR(l_bmean, l_cb[size_t(l_y) * l_w + l_x], 1) << l_x << "," << l_y;
    }
  // Guards against a margin that skips nearly everything: 4 x 28 columns by 5 x 12 rows make 6720
  // checked pixels.
  EXPECT_GT(l_checked, 5000);
  // The smoothing itself lowers a level by at most one against the patches.
  int l_patchMax = 0;
  // Limited to the statistics window, since a brighter patch outside it has no part in l_wmax.
  for (int l_y = l_h / 4; l_y < 3 * l_h / 4; ++l_y)
    for (int l_x = l_w / 4; l_x < 3 * l_w / 4; ++l_x)
      l_patchMax = std::max<int>(l_patchMax, l_white[size_t(l_y) * l_w + l_x]);
  EXPECT_LE(l_patchMax - l_wmax, 1);
  EXPECT_GE(l_patchMax - l_wmax, 0);
}

}  // namespace
