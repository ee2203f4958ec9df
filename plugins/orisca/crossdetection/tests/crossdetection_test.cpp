// Cross detection on rendered targets: dark crosses on bright paper at the known positions,
// shifted and noisy, some crosses missing, and images of other sizes.
#include <gtest/gtest.h>
#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include "CrossDetection.h"

namespace {

const int kWidth = 1600;
const int kHeight = 1500;
// Paper and ink keep at least 30 levels from 0 and 255, so the noise of up to 20 used below cannot
// wrap a byte. Without noise a centred cross correlates at about 0.994, well above the 0.9 limit.
const int kPaper = 200;
const int kInk = 30;
// Longer than the 7 pixels the template reaches from its centre, so the bars fill the whole
// template when it sits on the cross.
const int kArm = 15;  // half length of a cross's bars

// The defaults give a complete, unshifted, noiseless target at the nominal size; each test changes
// only the fields it is about.
struct Target {
  int m_shiftX = 0;
  int m_shiftY = 0;
  int m_noise = 0;     // uniform noise of +- this many grey levels
  int m_missing = -1;  // a cross left out
  int m_width = kWidth;
  int m_height = kHeight;
};

// Mixes the pixel's coordinates into a repeatable value, so the noise is the same on every run and
// a failure can be reproduced. The arithmetic relies on unsigned wrap-around.
uint32_t hash(uint32_t x, uint32_t y) {
  uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

// Rounds exactly as CrossDetection_MeasureAll does before it cuts a window, so a noiseless cross
// drawn here can be expected back without any tolerance.
CrossDetection_Point rounded(int i_cross) {
  float l_x = 0;
  float l_y = 0;
  CrossDetection_ExpectedPosition(i_cross, &l_x, &l_y);
  return {(int)(l_x + 0.5f), (int)(l_y + 0.5f)};
}

// Draws each cross at its rounded expected position plus the shift. The positions do not depend on
// the image size, so a smaller image loses the crosses that lie outside it and a larger one gains
// paper at the right and bottom.
std::vector<unsigned char> render(const Target& t) {
  std::vector<unsigned char> l_image((size_t)t.m_width * t.m_height, kPaper);
  // Drops pixels outside the image; small images have crosses that lie partly or wholly beyond
  // their edge.
  auto l_ink = [&](int x, int y) {
    if (x >= 0 && y >= 0 && x < t.m_width && y < t.m_height) {
      l_image[(size_t)y * t.m_width + x] = kInk;
    }
  };
  for (int i = 0; i < CROSSDETECTION_CROSS_COUNT; ++i) {
    if (i == t.m_missing) continue;
    const CrossDetection_Point c = rounded(i);
    const int cx = c.m_x + t.m_shiftX;
    const int cy = c.m_y + t.m_shiftY;
    for (int a = -kArm; a <= kArm; ++a) {
      // Bars three pixels wide, matching the dark rows and columns 6 to 8 of the template.
      for (int b = -1; b <= 1; ++b) {
        l_ink(cx + a, cy + b);
        l_ink(cx + b, cy + a);
      }
    }
  }
  if (t.m_noise > 0) {
    for (int y = 0; y < t.m_height; ++y) {
      for (int x = 0; x < t.m_width; ++x) {
        unsigned char& p = l_image[(size_t)y * t.m_width + x];
        // The remainder runs from 0 to 2 * noise, and subtracting the noise centres it: for 20, 0
        // to 40 becomes -20 to 20, so paper lies within 180 to 220 and ink within 10 to 50.
        p = (unsigned char)(p + (int)(hash(x, y) % (2 * t.m_noise + 1)) - t.m_noise);
      }
    }
  }
  return l_image;
}

// Reassembles the value from single bytes, low byte first, and so checks the block's layout
// independently of the host's byte order.
int32_t le32(const std::vector<unsigned char>& i_block, int i_offset) {
  uint32_t l_value = 0;
  for (int i = 0; i < 4; ++i) l_value |= (uint32_t)i_block[i_offset + i] << (8 * i);
  return (int32_t)l_value;
}

struct Analysis {
  int m_result;
  std::vector<unsigned char> m_block;
};

Analysis analyse(const std::vector<unsigned char>& i_image, int i_width, int i_height) {
  // The 0xEE filling makes any byte that the analysis fails to write show up as non-zero in
  // expectBlock.
  Analysis l_out{0, std::vector<unsigned char>(CROSSDETECTION_RESULT_SIZE, 0xEE)};
  BDS_Buffer l_buffer = {CROSSDETECTION_RESULT_SIZE, l_out.m_block.data()};
  unsigned char l_flag = 0;
  l_out.m_result = CrossDetection_Analyse(i_image.data(), i_width, i_height, &l_flag, &l_buffer, 0);
  return l_out;
}

// Every byte outside the three corner pairs is 0, and a corner pair is 0 when not measured.
void expectBlock(const std::vector<unsigned char>& i_block,
                 const std::vector<CrossDetection_Point>& i_corners) {
  // The three pairs are contiguous, bytes 332 to 355, so this loop and the next cover all the
  // rest. A failed ASSERT leaves only this helper; the calling test goes on.
  for (int i = 0; i < CROSSDETECTION_TOP_LEFT_OFFSET; ++i) ASSERT_EQ(i_block[i], 0) << "byte " << i;
  for (int i = CROSSDETECTION_BOTTOM_LEFT_OFFSET + 8; i < CROSSDETECTION_RESULT_SIZE; ++i) {
    ASSERT_EQ(i_block[i], 0) << "byte " << i;
  }
  // i_corners must be in this same order: crosses 0, 4 and 27.
  const int l_offsets[3] = {CROSSDETECTION_TOP_LEFT_OFFSET, CROSSDETECTION_TOP_RIGHT_OFFSET,
                            CROSSDETECTION_BOTTOM_LEFT_OFFSET};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(le32(i_block, l_offsets[k]), i_corners[k].m_x) << "corner " << k;
    EXPECT_EQ(le32(i_block, l_offsets[k] + 4), i_corners[k].m_y) << "corner " << k;
  }
}

// The target spans 70 * 19.68504 = 1377.95 pixels, which leaves margins of (1600 - 1377.95) / 2 =
// 111.02 at the left and (1500 - 1377.95) / 2 = 61.02 at the top.
TEST(CrossDetectionTarget, ExpectedPositionsLieOnTheCentredTarget) {
  float l_x = 0;
  float l_y = 0;
  CrossDetection_ExpectedPosition(0, &l_x, &l_y);
  EXPECT_NEAR(l_x, 111.02f, 0.01f);
  EXPECT_NEAR(l_y, 61.02f, 0.01f);
  CrossDetection_ExpectedPosition(31, &l_x, &l_y);
  EXPECT_NEAR(l_x, 1488.98f, 0.01f);
  EXPECT_NEAR(l_y, 1438.98f, 0.01f);
  // The target is symmetric about the image centre: cross i and cross 31 - i are mirrored.
  for (int i = 0; i < CROSSDETECTION_CROSS_COUNT; ++i) {
    float l_mx = 0;
    float l_my = 0;
    CrossDetection_ExpectedPosition(i, &l_x, &l_y);
    CrossDetection_ExpectedPosition(31 - i, &l_mx, &l_my);
    EXPECT_NEAR(l_x + l_mx, kWidth, 0.01f) << "cross " << i;
    EXPECT_NEAR(l_y + l_my, kHeight, 0.01f) << "cross " << i;
  }
}

TEST(CrossDetectionWindow, ClipsAtTheImageLimits) {
  struct Case {
    int m_centre;
    int m_start;
    int m_length;
  };
  // Along one axis of a 1600-wide image (limit 1599).
  const Case l_cases[] = {
      {111, 61, 100},     // inside
      {50, 0, 100},       // starts exactly at 0
      {30, 0, 80},        // cut at the left: X + 50 wide
      {1549, 1499, 100},  // ends exactly at the limit
      {1580, 1530, 69},   // cut at the right: 1599 - start
  };
  std::ostringstream l_failures;
  for (const Case& c : l_cases) {
    // The image is square and the centre is the same on both axes, so each case checks the column
    // and the row clipping together.
    const CrossDetection_Window w = CrossDetection_SearchWindow(c.m_centre, c.m_centre, 1600, 1600);
    if (w.m_x != c.m_start || w.m_width != c.m_length || w.m_y != c.m_start ||
        w.m_height != c.m_length) {
      l_failures << "centre " << c.m_centre << ": window " << w.m_x << "+" << w.m_width << ", "
                 << w.m_y << "+" << w.m_height << "\n";
    }
  }
  EXPECT_EQ(l_failures.str(), "");
}

// On a uniform patch the grey level cancels out, leaving sqrt(144 / 225) = 0.8. Black would divide
// 0 by 0 and is answered separately, and a window 14 wide has no room for the template. At 15 x 15
// exactly one position is tried.
TEST(CrossDetectionCorrelate, UniformPatchGivesPointEightAndBlackGivesZero) {
  const CrossDetection_Window l_window = {0, 0, 15, 15};
  CrossDetection_Point l_best;
  const std::vector<unsigned char> l_grey(15 * 15, 123);
  EXPECT_NEAR(CrossDetection_Correlate(l_grey.data(), 15, l_window, &l_best), 0.8, 1e-12);
  const std::vector<unsigned char> l_black(15 * 15, 0);
  EXPECT_EQ(CrossDetection_Correlate(l_black.data(), 15, l_window, &l_best), 0.0);
  const CrossDetection_Window l_narrow = {0, 0, 14, 15};
  EXPECT_LT(CrossDetection_Correlate(l_grey.data(), 15, l_narrow, &l_best), 0.0);
}

// Targets the 100-pixel windows still hold are measured cross by cross.
TEST(CrossDetectionAnalyse, FindsShiftedNoisyTargets) {
  struct Case {
    int m_shiftX;
    int m_shiftY;
    int m_noise;
  };
  // The template's corner can move from 0 to 85 within a 100-pixel window, so a cross may lie from
  // 43 pixels before to 42 after its expected centre. Shifts of 40 are just inside: 50 + 40 - 7 =
  // 83.
  const Case l_cases[] = {{0, 0, 0},     {40, 0, 0},    {0, -40, 0},
                          {-40, 40, 12}, {25, -17, 20}, {40, 40, 20}};
  std::ostringstream l_failures;
  for (const Case& c : l_cases) {
    Target t;
    t.m_shiftX = c.m_shiftX;
    t.m_shiftY = c.m_shiftY;
    t.m_noise = c.m_noise;
    const std::vector<unsigned char> l_image = render(t);
    CrossDetection_Point l_found[CROSSDETECTION_CROSS_COUNT];
    int l_count = 0;
    CrossDetection_MeasureAll(l_image.data(), kWidth, kHeight, l_found, &l_count);
    if (l_count != CROSSDETECTION_CROSS_COUNT) {
      l_failures << "shift " << c.m_shiftX << "," << c.m_shiftY << ": " << l_count << " found\n";
      // Entries after the stop were never written and must not be compared.
      continue;
    }
    // Noise can move the highest correlation to a neighbouring pixel; without it the position must
    // be exact.
    const int l_tolerance = c.m_noise > 0 ? 1 : 0;
    for (int i = 0; i < CROSSDETECTION_CROSS_COUNT; ++i) {
      const CrossDetection_Point e = rounded(i);
      const int dx = l_found[i].m_x - (e.m_x + c.m_shiftX);
      const int dy = l_found[i].m_y - (e.m_y + c.m_shiftY);
      if (abs(dx) > l_tolerance || abs(dy) > l_tolerance) {
        l_failures << "shift " << c.m_shiftX << "," << c.m_shiftY << " cross " << i << ": off by "
                   << dx << "," << dy << "\n";
      }
    }
    const Analysis a = analyse(l_image, kWidth, kHeight);
    if (a.m_result != CROSSDETECTION_OK) {
      l_failures << "shift " << c.m_shiftX << "," << c.m_shiftY << ": result " << a.m_result
                 << "\n";
    }
    // Compared with the measured positions, not the drawn ones, so a one-pixel deviation from
    // noise must appear in the block too.
    expectBlock(a.m_block, {l_found[0], l_found[4], l_found[27]});
  }
  EXPECT_EQ(l_failures.str(), "");
}

// A failure stops the measurement; the block keeps the corners measured before it.
TEST(CrossDetectionAnalyse, StopsAtTheFirstCrossNotFound) {
  struct Case {
    const char* m_name;
    Target m_target;
    bool m_uniform;
    int m_found;  // crosses measured before the stop
  };
  Target l_shifted;
  // Beyond the 42 pixels a window allows, so the centre of cross 0 is out of reach and the search
  // ends at once.
  l_shifted.m_shiftX = 60;
  Target l_noCross10;
  l_noCross10.m_missing = 10;
  Target l_noCross31;
  l_noCross31.m_missing = 31;
  // A missing cross i leaves flat paper in its window, which scores 0.8, so exactly the i crosses
  // before it are counted. Without cross 31 all three corners are reported and yet the result is a
  // failure.
  const Case l_cases[] = {{"uniform paper", Target(), true, 0},
                          {"shifted by 60", l_shifted, false, 0},
                          {"cross 10 missing", l_noCross10, false, 10},
                          {"cross 31 missing", l_noCross31, false, 31}};
  for (const Case& c : l_cases) {
    SCOPED_TRACE(c.m_name);
    const std::vector<unsigned char> l_image =
        c.m_uniform ? std::vector<unsigned char>((size_t)kWidth * kHeight, kPaper)
                    : render(c.m_target);
    CrossDetection_Point l_found[CROSSDETECTION_CROSS_COUNT];
    // Starts at a value no measurement gives, to show that the count is written even when it is 0.
    int l_count = -1;
    CrossDetection_MeasureAll(l_image.data(), kWidth, kHeight, l_found, &l_count);
    EXPECT_EQ(l_count, c.m_found);
    const Analysis a = analyse(l_image, kWidth, kHeight);
    EXPECT_EQ(a.m_result, CROSSDETECTION_ERR_NOT_FOUND);
    const CrossDetection_Point l_none = {0, 0};
    expectBlock(a.m_block,
                {c.m_found > 0 ? rounded(0) : l_none, c.m_found > 4 ? rounded(4) : l_none,
                 c.m_found > 27 ? rounded(27) : l_none});
  }
}

// Windows are cut with the image's own row step and limits: a wider image holds the same
// target, and images too small for the windows are refused without reading past their end.
TEST(CrossDetectionAnalyse, ImagesOfOtherSizes) {
  // The target keeps its place at the top left, but rows are now 1700 bytes apart; a step fixed at
  // 1600 would skew the image.
  Target l_wide;
  l_wide.m_width = 1700;
  l_wide.m_height = 1600;
  Analysis a = analyse(render(l_wide), l_wide.m_width, l_wide.m_height);
  EXPECT_EQ(a.m_result, CROSSDETECTION_OK);
  expectBlock(a.m_block, {rounded(0), rounded(4), rounded(27)});

  struct Size {
    int m_width;
    int m_height;
  };
  // At 800 x 750, cross 2 is centred on column 800, one past the last. At 120 x 70, cross 0 still
  // just fits, but the window of cross 1 starts at 406 and gets the length 119 - 406 = -287, which
  // the correlation must refuse before it forms a pixel address.
  const Size l_small[] = {{800, 750}, {120, 70}, {16, 16}, {1, 1}};
  for (const Size& s : l_small) {
    Target t;
    t.m_width = s.m_width;
    t.m_height = s.m_height;
    a = analyse(render(t), s.m_width, s.m_height);
    EXPECT_EQ(a.m_result, CROSSDETECTION_ERR_NOT_FOUND) << s.m_width << "x" << s.m_height;
  }
}

TEST(CrossDetectionAnalyse, RefusesMissingPixelsAndShortBlocks) {
  std::vector<unsigned char> l_block(CROSSDETECTION_RESULT_SIZE, 0xEE);
  BDS_Buffer l_buffer = {CROSSDETECTION_RESULT_SIZE, l_block.data()};
  EXPECT_EQ(CrossDetection_Analyse(nullptr, kWidth, kHeight, nullptr, &l_buffer, 0),
            CROSSDETECTION_ERR_NOT_FOUND);
  // Missing pixels still clear the block: the 0xEE bytes must have become zeros.
  expectBlock(l_block, {{0, 0}, {0, 0}, {0, 0}});

  const std::vector<unsigned char> l_image = render(Target());
  std::vector<unsigned char> l_short(CROSSDETECTION_RESULT_SIZE - 1, 0xEE);
  BDS_Buffer l_shortBuffer = {(int)l_short.size(), l_short.data()};
  EXPECT_EQ(CrossDetection_Analyse(l_image.data(), kWidth, kHeight, nullptr, &l_shortBuffer, 0),
            CROSSDETECTION_ERR_NOT_FOUND);
  // The result code is the same as for missing pixels, so only the untouched 0xEE bytes show that
  // a block one byte too short is not written at all.
  EXPECT_EQ(l_short, std::vector<unsigned char>(CROSSDETECTION_RESULT_SIZE - 1, 0xEE));
  EXPECT_EQ(CrossDetection_Analyse(l_image.data(), kWidth, kHeight, nullptr, nullptr, 0),
            CROSSDETECTION_ERR_NOT_FOUND);
  BDS_Buffer l_noData = {CROSSDETECTION_RESULT_SIZE, nullptr};
  EXPECT_EQ(CrossDetection_Analyse(l_image.data(), kWidth, kHeight, nullptr, &l_noData, 0),
            CROSSDETECTION_ERR_NOT_FOUND);
}

// Exact comparison is intended. 2^1024 overflows to infinity, 0^-1 is 1 / 0 and also infinite, and
// 2^INT_MIN is the reciprocal of an overflowed power, hence 0. An exponent of 0 skips the loop,
// which makes 0^0 equal 1.
TEST(CrossDetectionPower, RepeatedSquaringGivesTheExactPowers) {
  struct Case {
    double m_x;
    int m_n;
    double m_expected;
  } const kCases[] = {
      {2.0, 10, 1024.0},    {2.0, -2, 0.25},     {-3.0, 3, -27.0},      {-3.0, 4, 81.0},
      {1.5, 7, 17.0859375}, {7.25, 0, 1.0},      {0.0, 0, 1.0},         {0.0, 5, 0.0},
      {10.0, 22, 1e22},     {0.5, 31, 0x1p-31},  {2.0, 1023, 0x1p1023}, {2.0, 1024, HUGE_VAL},
      {2.0, INT_MIN, 0.0},  {0.0, -1, HUGE_VAL}, {-1.0, INT_MAX, -1.0},
  };
  for (const Case& k : kCases) {
    EXPECT_EQ(CrossDetection_Power(k.m_x, k.m_n), k.m_expected) << k.m_x << "^" << k.m_n;
    // A negative exponent cast to unsigned would turn into a huge positive one, so those cases go
    // through CrossDetection_Power only.
    if (k.m_n >= 0) {
      EXPECT_EQ(CrossDetection_PowerUnsigned(k.m_x, (unsigned)k.m_n), k.m_expected);
    }
  }
  // All 32 exponent bits are set, the longest run of the loop: it ends after 32 shifts, with the
  // result already at infinity.
  EXPECT_EQ(CrossDetection_PowerUnsigned(2.0, 4294967295u), HUGE_VAL);
}

TEST(CrossDetectionVersion, NamesTheLibrary) {
  EXPECT_STREQ(CrossDetection_GetVersion(), "CrossDetection library v1.0");
}

}  // namespace
