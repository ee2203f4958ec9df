// Region records after labelling: pieces of one finger join, the rest is discarded; candidates
// are scored from the grey levels of their box.
#include <gtest/gtest.h>

#include <vector>

#include "DTPR_SegmentSteps.h"

namespace {

DTPR_Region region(int i_label, int i_pixels, int i_minCol, int i_minRow, int i_maxCol,
                   int i_maxRow) {
  return {i_label, i_pixels, i_minCol, i_minRow, i_maxCol, i_maxRow, (i_minCol + i_maxCol) / 2,
          (i_minRow + i_maxRow) / 2, 0};
}

TEST(DtprMergeRegions, PairsOfRegions) {
  struct Case {
    const char* m_name;
    DTPR_Region m_a;  // the larger
    DTPR_Region m_b;
    int m_pixelsA, m_pixelsB;
    int m_joinedLabel;  // label both records carry afterwards, 0: not joined
  } const kCases[] = {
      {"one above the other, 30 rows apart: merged into the upper", region(2, 600, 40, 60, 60, 90),
       region(1, 400, 42, 30, 58, 60), 0, 1000, 1},
      {"60 rows apart: the lower is discarded", region(1, 600, 40, 90, 60, 120),
       region(2, 400, 42, 30, 58, 60), 0, 400, 0},
      {"side by side: left alone", region(1, 600, 10, 30, 30, 90), region(2, 400, 50, 30, 70, 90),
       600, 400, 0},
      {"five times smaller: discarded", region(1, 2000, 40, 30, 60, 90),
       region(2, 300, 40, 100, 60, 110), 2000, 0, 0},
      {"a flat strip along the top: discarded", region(1, 600, 10, 0, 60, 8),
       region(2, 400, 30, 60, 50, 90), 0, 400, 0},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.m_name);
    DTPR_Region l_regions[2] = {k.m_a, k.m_b};
    int l_join[3] = {0, 1, 2};
    DTPR_MergeRegions(l_regions, 2, l_join);
    EXPECT_EQ(k.m_pixelsA, l_regions[0].m_pixels);
    EXPECT_EQ(k.m_pixelsB, l_regions[1].m_pixels);
    if (k.m_joinedLabel != 0) {
      EXPECT_EQ(k.m_joinedLabel, l_regions[0].m_label);
      EXPECT_EQ(k.m_joinedLabel, l_regions[1].m_label);
      EXPECT_EQ(k.m_joinedLabel, l_join[k.m_a.m_label]);
      // Union of the boxes, pixel-weighted mean row.
      EXPECT_EQ(40, l_regions[1].m_minCol);
      EXPECT_EQ(30, l_regions[1].m_minRow);
      EXPECT_EQ(90, l_regions[1].m_maxRow);
      EXPECT_EQ((75 * 600 + 45 * 400) / 1000, l_regions[1].m_meanRow);
    }
  }
}

}  // namespace

namespace {

TEST(DtprPickCandidates, ScoresFromTheQuarterImage) {
  // Quarter image 100 x 80: glass at 255 (outside the sensor) on the left, ridges in the
  // middle, a flat grey patch on the right.
  const int kCols = 100;
  const int kRows = 80;
  std::vector<unsigned char> l_image((size_t)kCols * kRows, 255);
  for (int y = 0; y < kRows; ++y) {
    for (int x = 34; x < 66; ++x) l_image[(size_t)y * kCols + x] = (unsigned char)(x % 3 ? 60 : 200);
    for (int x = 76; x < 100; ++x) l_image[(size_t)y * kCols + x] = 214;
  }
  // Label-image regions (half the quarter coordinates), largest first.
  DTPR_Region l_regions[4] = {region(1, 500, 18, 5, 31, 35),   // ridges
                              region(2, 400, 40, 5, 49, 35),   // flat grey
                              region(3, 300, 1, 5, 8, 35),     // nothing below 254 in its box
                              region(4, 50, 20, 36, 22, 38)};  // too small to be looked at
  DTPR_Candidates l_candidates;
  EXPECT_EQ(2, DTPR_PickCandidates(l_regions, 4, l_image.data(), kRows, kCols, &l_candidates));
  ASSERT_EQ(3, l_candidates.m_count);
  // Left to right.
  EXPECT_EQ(3, l_candidates.m_items[0].m_label);
  EXPECT_EQ(0, l_candidates.m_items[0].m_score);
  EXPECT_EQ(1, l_candidates.m_items[1].m_label);
  EXPECT_EQ(100, l_candidates.m_items[1].m_score);
  EXPECT_EQ(2, l_candidates.m_items[2].m_label);
  EXPECT_EQ(0, l_candidates.m_items[2].m_score);
}

}  // namespace
