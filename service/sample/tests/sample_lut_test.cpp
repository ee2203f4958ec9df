/*
 * Tests the table that maps a grey level and a distance to a brightened value, and the pass that
 * applies it to pixels by their distance from print texture. Expected results come from fixed
 * entries, from small textures whose window sums can be worked out by hand, and from
 * referenceSaturation run on generated images. Table owns a lut for one scope, saturate builds one
 * of the image's size and runs the pass on it, and far gives the fully raised value. The
 * allocation tests arm a failure, make one call and disarm before they check what is left.
 */
#include "SampleLut.h"

#include "alloc_failure.h"
#include "sample_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Owns a table for the test's duration.
struct Table {
  // Has to start null, since init_lut_obg refuses a handle that already holds a table. A copy of
  // this struct would close the same table twice.
  SampleLut m_lut = nullptr;
  // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used in a
  // constructor.
  Table(int i_width, int i_height) { EXPECT_EQ(LUT_OK, init_lut_obg(&m_lut, i_width, i_height)); }
  ~Table() {
    // The handle is still null when init failed, and closing that would only return
    // LUT_ERR_NO_TABLE.
    if (m_lut) close_lut_obg(&m_lut);
  }
};

// Uses a table of the image's own size, so its last column is max(width, height) - 1. A failing
// call is reported, but the vector is still returned and the caller's comparison runs too.
std::vector<unsigned char> saturate(const std::vector<unsigned char>& i_pixels, int i_width,
                                    int i_height) {
  Table l_table(i_width, i_height);
  std::vector<unsigned char> l_out(i_pixels.size(), 0);
  EXPECT_EQ(LUT_OK, SaturOutsidePrintsDetected(i_pixels.data(), l_out.data(), i_width, i_height,
                                               l_table.m_lut));
  return l_out;
}

// A grey level multiplied by the full gain, as the far columns hold it.
unsigned char far(unsigned char i_grey) {
  // A 71 x 71 table has columns 0 to 70, just enough to reach the first column of full gain. It is
  // built on the first call and shared by later ones.
  static Table s_table(71, 71);
  return s_table.m_lut[i_grey][70];
}

// The rows follow a gain of 1 at columns 0, 19 and 20, 1.05 at 45 and 1.1 from 70 on. Grey 231
// gives 242.55 and 254.1, stored as 243 and 254, while 232 x 1.1 is 255.2 and ends at 255, the
// byte's limit.
TEST(SampleLutTable, DocumentedEntries) {
  Table l_table(1600, 1500);
  const int l_distances[] = {0, 19, 20, 45, 69, 70};
  struct Row {
    int m_grey;
    int m_out[6];
  };
  const Row l_rows[] = {{100, {100, 100, 100, 105, 110, 110}},
                        {200, {200, 200, 200, 210, 220, 220}},
                        {231, {231, 231, 231, 243, 254, 254}},
                        {232, {232, 232, 232, 244, 255, 255}},
                        {0, {0, 0, 0, 0, 0, 0}},
                        {255, {255, 255, 255, 255, 255, 255}}};
  for (const Row& l_r : l_rows)
    for (int l_i = 0; l_i < 6; ++l_i)
      EXPECT_EQ(l_r.m_out[l_i], l_table.m_lut[l_r.m_grey][l_distances[l_i]])
          << "grey " << l_r.m_grey << " distance " << l_distances[l_i];
  // Every column from 70 to the last (1599) is the far column.
  for (int l_g = 0; l_g < 256; ++l_g) {
    EXPECT_EQ(l_g, l_table.m_lut[l_g][0]);
    // ASSERT ends the test at the first wrong column; otherwise one bad row could print over a
    // thousand messages.
    for (int l_d = 70; l_d < 1600; ++l_d)
      ASSERT_EQ(l_table.m_lut[l_g][70], l_table.m_lut[l_g][l_d]) << l_g << " " << l_d;
  }
}

TEST(SampleLutTable, ProductIsRoundedToSinglePrecision) {
  // 50 x 1.01 is 50.4999995 in double but 50.5 once the product is a float, which rounds up.
  Table l_table(100, 100);
  EXPECT_EQ(51, l_table.m_lut[50][25]);
  // 130 x 1.05 is 136.5, a second tie that must round up.
  EXPECT_EQ(137, l_table.m_lut[130][45]);
}

// The handle itself tells whether a table exists: refused inits must leave it null, and a
// successful close must reset it, so that a second close is reported and not carried out.
TEST(SampleLutTable, InitAndCloseCodes) {
  SampleLut l_lut = nullptr;
  EXPECT_EQ(LUT_ERR_SIZE, init_lut_obg(&l_lut, -1, 10));
  EXPECT_EQ(LUT_ERR_SIZE, init_lut_obg(&l_lut, 10, -1));
  EXPECT_EQ(LUT_ERR_SIZE, init_lut_obg(&l_lut, 0, 0));
  EXPECT_EQ(LUT_ERR_NULL, init_lut_obg(nullptr, 10, 10));
  EXPECT_EQ(nullptr, l_lut);
  EXPECT_EQ(LUT_ERR_NO_TABLE, close_lut_obg(nullptr));
  EXPECT_EQ(LUT_ERR_NO_TABLE, close_lut_obg(&l_lut));

  // The larger side sets the number of columns, so 0 x 80 is accepted while 0 x 0 would have none.
  ASSERT_EQ(LUT_OK, init_lut_obg(&l_lut, 0, 80));  // one side may be empty
  const SampleLut l_first = l_lut;
  // Overwriting the handle here would leak the first table, so the old pointer must survive the
  // refusal.
  EXPECT_EQ(LUT_ERR_HAS_TABLE, init_lut_obg(&l_lut, 100, 100));
  EXPECT_EQ(l_first, l_lut);
  EXPECT_EQ(LUT_OK, close_lut_obg(&l_lut));
  EXPECT_EQ(nullptr, l_lut);
  EXPECT_EQ(LUT_ERR_NO_TABLE, close_lut_obg(&l_lut));
}

// Failing the first and then the second allocation must each give LUT_ERR_ALLOC, so init has to
// make at least two. The second round checks that a half-built table is given up and never reaches
// the caller.
TEST(SampleLutTable, AllocationFailuresLeaveNoTable) {
  for (int l_fail = 0; l_fail < 2; ++l_fail) {
    SampleLut l_lut = nullptr;
    alloc_failure::arm(l_fail);
    EXPECT_EQ(LUT_ERR_ALLOC, init_lut_obg(&l_lut, 100, 80)) << l_fail;
    EXPECT_EQ(0u, alloc_failure::disarm()) << l_fail;
    EXPECT_EQ(nullptr, l_lut);
  }
}

// Each row breaks one condition and keeps the other arguments usable, so the code returned belongs
// to that condition alone. The side of 20 is one pixel short of the 21 x 21 cleaning window.
TEST(SampleSaturation, RefusedCallsWriteNothing) {
  Table l_table(40, 40);
  const std::vector<unsigned char> l_in(40 * 40, 100);
  struct Row {
    const char* m_name;
    bool m_nullIn, m_nullOut, m_nullTable;
    int m_width, m_height, m_rc;
  };
  const Row l_rows[] = {{"NegativeHeight", false, false, false, 40, -1, LUT_ERR_SIZE},
                        {"NegativeWidth", false, false, false, -40, 40, LUT_ERR_SIZE},
                        {"NarrowerThanWindow", false, false, false, 20, 40, LUT_ERR_SIZE},
                        {"LowerThanWindow", false, false, false, 40, 20, LUT_ERR_SIZE},
                        {"NullSource", true, false, false, 40, 40, LUT_ERR_NULL},
                        {"NullOutput", false, true, false, 40, 40, LUT_ERR_NULL},
                        {"NullTable", false, false, true, 40, 40, LUT_ERR_NULL}};
  for (const Row& l_r : l_rows) {
    // Filled with 7, which is neither the input's 100 nor its raised value 110, so a single
    // written pixel shows.
    std::vector<unsigned char> l_out(40 * 40, 7);
    SCOPED_TRACE(l_r.m_name);
    EXPECT_EQ(l_r.m_rc,
              SaturOutsidePrintsDetected(l_r.m_nullIn ? nullptr : l_in.data(),
                                         l_r.m_nullOut ? nullptr : l_out.data(), l_r.m_width,
                                         l_r.m_height, l_r.m_nullTable ? nullptr : l_table.m_lut))
        << l_r.m_name;
    EXPECT_EQ(std::vector<unsigned char>(40 * 40, 7), l_out) << l_r.m_name;
  }
}

TEST(SampleSaturation, AllocationFailuresFreeEveryWorkBuffer) {
  Table l_table(30, 30);
  const std::vector<unsigned char> l_in(30 * 30, 100);
  // Fails allocation 0, then 1, and so on, until the index lies past the last allocation made.
  // That round runs undisturbed and must succeed, which ends the loop; with four buffers it is the
  // round where l_fail is 4.
  for (int l_fail = 0;; ++l_fail) {
    std::vector<unsigned char> l_out(30 * 30, 7);
    alloc_failure::arm(l_fail);
    const int l_rc = SaturOutsidePrintsDetected(l_in.data(), l_out.data(), 30, 30, l_table.m_lut);
    const int l_allocations = alloc_failure::count();
    EXPECT_EQ(0u, alloc_failure::disarm()) << l_fail;
    if (l_fail >= l_allocations) {
      EXPECT_EQ(LUT_OK, l_rc);
      EXPECT_EQ(4, l_fail);  // four work buffers
      break;
    }
    EXPECT_EQ(LUT_ERR_ALLOC, l_rc) << l_fail;
    // An untouched output means the work buffers are all obtained before the first pixel is
    // written. A caller working in place therefore keeps its image when memory runs out.
    EXPECT_EQ(std::vector<unsigned char>(30 * 30, 7), l_out) << l_fail;
  }
}

// Without any texture no pixel is a print, and the distance falls back to at least the width, 800.
// That is beyond column 70, so grey 200 becomes 220 everywhere, borders included.
TEST(SampleSaturation, UniformImageIsRaisedEverywhere) {
  const std::vector<unsigned char> l_in(800 * 750, 200);
  EXPECT_EQ(std::vector<unsigned char>(800 * 750, 220), saturate(l_in, 800, 750));
}

// A texture that repeats every 5 pixels gives every 5 x 5 window the same sums: four pixels of
// each block deviate by +-i_deviation (and two by +-1 when i_extra) from a mean of 100.
std::vector<unsigned char> periodicTexture(int i_width, int i_height, int i_deviation,
                                           bool i_extra) {
  // The deviations cancel out, so the window sum stays 25 x 100 and the sum of squared deviations
  // is simply the sum of the entries' squares: 4 x 225 = 900, or 902 with the extra pair.
  int l_block[5][5] = {};
  l_block[0][0] = i_deviation;
  l_block[1][2] = -i_deviation;
  l_block[2][4] = i_deviation;
  l_block[4][1] = -i_deviation;
  if (i_extra) {
    l_block[3][3] = 1;
    l_block[0][3] = -1;
  }
  std::vector<unsigned char> l_img(size_t(i_width) * size_t(i_height));
  for (int l_y = 0; l_y < i_height; ++l_y)
    for (int l_x = 0; l_x < i_width; ++l_x)
      l_img[size_t(l_y) * size_t(i_width) + size_t(l_x)] =
          (unsigned char)(100 + l_block[l_y % 5][l_x % 5]);
  return l_img;
}

TEST(SampleSaturation, TextureThresholdIsStrict) {
  // 4 x 15^2 = 900: variance exactly 36, not a print, so every pixel is raised.
  const std::vector<unsigned char> l_flat = periodicTexture(90, 80, 15, false);
  const std::vector<unsigned char> l_flatOut = saturate(l_flat, 90, 80);
  for (size_t l_i = 0; l_i < l_flat.size(); ++l_i)
    ASSERT_EQ(far(l_flat[l_i]), l_flatOut[l_i]) << l_i;
  // 902: just above, a print everywhere, so nothing changes.
  const std::vector<unsigned char> l_print = periodicTexture(90, 80, 15, true);
  // The output equals the input only if the border pixels, which have no full window of their own,
  // count as print too.
  EXPECT_EQ(l_print, saturate(l_print, 90, 80));
}

// One pixel at 25 is not enough: 625 - 625 / 25 = 600, below 900. A pair of opposite sign has a
// zero sum and reaches 625 + 625 = 1250.
TEST(SampleSaturation, SparseTextureIsCleared) {
  // Two pixels at +25 and -25 texture only the 5 x 5 windows that hold both: an adjacent pair 20
  // mask pixels, a pair 4 rows and 4 columns apart 1, 4 rows and 3 columns apart 2. Placed within
  // one 21 x 21 window of each other, the spot has 21 or 22 mask pixels: under the 22 needed, or just enough.
  struct Pixel {
    int m_y, m_x, m_delta;
  };
  struct Row {
    const char* m_name;
    std::vector<Pixel> m_pixels;
    bool m_cleared;
  };
  // Windows holding both pixels are centred on rows 38 to 42 and columns 49 to 52, which makes the
  // 20 mask pixels.
  const std::vector<Pixel> l_pair = {{40, 50, 25}, {40, 51, -25}};
  // The added pair lies six rows or more below the first, too far to share a 5 x 5 window with it,
  // so the two mask counts simply add up.
  auto l_with = [&](std::vector<Pixel> i_more) {
    std::vector<Pixel> l_all = l_pair;
    l_all.insert(l_all.end(), i_more.begin(), i_more.end());
    return l_all;
  };
  const Row l_rows[] = {{"Pair", l_pair, true},
                        {"TwentyOne", l_with({{46, 49, 25}, {50, 53, -25}}), true},
                        {"TwentyTwo", l_with({{46, 49, 25}, {50, 52, -25}}), false}};
  for (const Row& l_r : l_rows) {
    std::vector<unsigned char> l_in(100 * 90, 100);
    for (const Pixel& l_p : l_r.m_pixels)
      l_in[size_t(l_p.m_y) * 100 + size_t(l_p.m_x)] = (unsigned char)(100 + l_p.m_delta);
    const std::vector<unsigned char> l_out = saturate(l_in, 100, 90);
    if (l_r.m_cleared) {
      for (size_t l_i = 0; l_i < l_in.size(); ++l_i)
        ASSERT_EQ(far(l_in[l_i]), l_out[l_i]) << l_r.m_name << " " << l_i;
    } else {
      EXPECT_EQ(125, l_out[40 * 100 + 50]) << l_r.m_name;  // a mask pixel: unchanged
      EXPECT_EQ(far(100), l_out[0]) << l_r.m_name;
    }
  }
}

// A light, slightly noisy background with ridge-textured finger patches and a few stray spots.
// Seed 0: the background alone.
std::vector<unsigned char> syntheticSlap(int i_width, int i_height, unsigned i_seed) {
  // The fixed seed makes the image repeatable from run to run for a given standard library.
  std::mt19937 l_rng(i_seed);
  std::uniform_int_distribution<int> l_noise(-2, 2);
  std::vector<unsigned char> l_img(size_t(i_width) * size_t(i_height));
  // Noise of at most 2 either way adds up to no more than 25 x 4 = 100 per window, far below 900,
  // so plain background is never taken for print.
  for (unsigned char& l_p : l_img) l_p = (unsigned char)(232 + l_noise(l_rng));
  if (i_seed == 0) return l_img;
  std::uniform_int_distribution<int> l_xs(0, i_width - 1), l_ys(0, i_height - 1);
  for (int l_f = 0; l_f < 3; ++l_f) {
    const int l_x0 = l_xs(l_rng), l_y0 = l_ys(l_rng);
    // Patches are 6 to 25 pixels wide and 10 to 39 high, and are cut off at the image's edges.
    const int l_fw = 6 + l_xs(l_rng) % 20, l_fh = 10 + l_ys(l_rng) % 30;
    for (int l_y = l_y0; l_y < std::min(i_height, l_y0 + l_fh); ++l_y)
      for (int l_x = l_x0; l_x < std::min(i_width, l_x0 + l_fw); ++l_x)
        l_img[size_t(l_y) * size_t(i_width) + size_t(l_x)] =
            (unsigned char)(((l_x + l_y) / 3) % 2 ? 200 : 40);
  }
  // Away from edges and patches, a lone spot textures all 25 windows that hold it. That is over
  // the 22 needed, so it survives the cleaning.
  for (int l_s = 0; l_s < 4; ++l_s)
    l_img[size_t(l_ys(l_rng)) * size_t(i_width) + size_t(l_xs(l_rng))] = 90;
  return l_img;
}

struct ReferenceCase {
  const char* m_name;
  int m_width, m_height;
  unsigned m_seed;
  bool m_mixed;  // has both kept and raised pixels
};

class SampleSaturationReference : public testing::TestWithParam<ReferenceCase> {};

// Runs the pass twice, into a second buffer and onto its own input. The in-place run fails if
// pixels are overwritten while later windows still need their original values.
TEST_P(SampleSaturationReference, MatchesReferenceSeparateAndInPlace) {
  const ReferenceCase& l_c = GetParam();
  const std::vector<unsigned char> l_in = syntheticSlap(l_c.m_width, l_c.m_height, l_c.m_seed);
  Table l_table(l_c.m_width, l_c.m_height);
  const std::vector<unsigned char> l_expected = referenceSaturation(
      l_in, l_c.m_width, l_c.m_height, l_table.m_lut, std::max(l_c.m_width, l_c.m_height) - 1);

  std::vector<unsigned char> l_out(l_in.size(), 0);
  const std::vector<unsigned char> l_source = l_in;
  ASSERT_EQ(LUT_OK, SaturOutsidePrintsDetected(l_in.data(), l_out.data(), l_c.m_width, l_c.m_height,
                                               l_table.m_lut));
  EXPECT_EQ(l_source, l_in);  // the source is only read
  size_t l_mismatches = 0;
  // Mismatches are counted so that a wrong 1600 x 1500 image gives one message rather than
  // millions.
  for (size_t l_i = 0; l_i < l_out.size(); ++l_i) l_mismatches += l_out[l_i] != l_expected[l_i];
  EXPECT_EQ(0u, l_mismatches);

  std::vector<unsigned char> l_inPlace = l_in;
  ASSERT_EQ(LUT_OK, SaturOutsidePrintsDetected(l_inPlace.data(), l_inPlace.data(), l_c.m_width,
                                               l_c.m_height, l_table.m_lut));
  EXPECT_EQ(l_expected, l_inPlace);
  // The image must exercise both kept and raised pixels.
  if (!l_c.m_mixed) return;
  // A kept pixel is one whose expected value equals its input; this guards against an image that
  // tests only one of the two outcomes.
  size_t l_kept = 0;
  for (size_t l_i = 0; l_i < l_in.size(); ++l_i) l_kept += l_in[l_i] == l_expected[l_i];
  EXPECT_GT(l_kept, 0u);
  EXPECT_LT(l_kept, l_in.size());
}

TEST(SampleSaturation, TableOfAnotherSizeIsReadWithinItsColumns) {
  const std::vector<unsigned char> l_in = syntheticSlap(100, 90, 9);
  // With side 30, distances past 29 must use column 29. With side 300, the table is wider than the
  // image needs, and the larger columns must do no harm.
  for (const int l_side : {30, 300}) {
    Table l_table(l_side, l_side);
    std::vector<unsigned char> l_out(l_in.size());
    ASSERT_EQ(LUT_OK,
              SaturOutsidePrintsDetected(l_in.data(), l_out.data(), 100, 90, l_table.m_lut));
    EXPECT_EQ(referenceSaturation(l_in, 100, 90, l_table.m_lut, l_side - 1), l_out) << l_side;
  }
}

// In the 30 x 120 case pixel (0, 0) has distance 30, not yet the far column, which is reached only
// where x + y is 40 or more.
INSTANTIATE_TEST_SUITE_P(
    Images, SampleSaturationReference,
    testing::Values(
        ReferenceCase{"Smallest", 21, 21, 1, false},  // one cleaning window: all or nothing
        ReferenceCase{"Small", 64, 48, 2, true}, ReferenceCase{"TallerThanWide", 40, 130, 3, true},
        ReferenceCase{"Wide", 150, 100, 4, true}, ReferenceCase{"Odd", 97, 83, 5, true},
        ReferenceCase{"SlapSize", 1600, 1500, 6, true},
        // Without texture the distance seed (the width) decides the top rows of a tall image.
        ReferenceCase{"TallWithoutTexture", 30, 120, 0, false}),
    [](const testing::TestParamInfo<ReferenceCase>& i_info) {
      // GoogleTest needs these names to be unique and made of letters and digits.
      return std::string(i_info.param.m_name);
    });

}  // namespace
