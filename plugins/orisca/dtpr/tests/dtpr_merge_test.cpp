// Region records after labelling: pieces of one finger join, the rest is discarded; candidates
// are scored from the grey levels of their box.
#include <gtest/gtest.h>

#include <vector>

#include "DTPR_SegmentSteps.h"

namespace {

DTPR_Region region(int i_label, int i_pixels, int i_minCol, int i_minRow, int i_maxCol,
                   int i_maxRow) {
  return {i_label,
          i_pixels,
          i_minCol,
          i_minRow,
          i_maxCol,
          i_maxRow,
          (i_minCol + i_maxCol) / 2,
          (i_minRow + i_maxRow) / 2,
          0};
}

// The background's record (label 0, no pixels) comes last, as the segmentation sorts it.
const DTPR_Region kBackground = {0, 0, 0, 0, -1, -1, 0, 0, 0};

TEST(DtprMergeRegions, RegionsInSizeOrder) {
  struct Case {
    const char* m_name;
    std::vector<DTPR_Region> m_regions;  // largest first
    std::vector<int> m_pixels;           // afterwards
    int m_joinedLabel;  // label the first two records carry afterwards, 0: not joined
  } const kCases[] = {
      {"one above the other, 30 rows apart: merged into the upper",
       {region(2, 600, 40, 60, 60, 90), region(1, 400, 42, 30, 58, 60)},
       {0, 1000},
       1},
      {"60 rows apart: the lower is discarded",
       {region(1, 600, 40, 90, 60, 120), region(2, 400, 42, 30, 58, 60)},
       {0, 400},
       0},
      {"side by side: left alone",
       {region(1, 600, 10, 30, 30, 90), region(2, 400, 50, 30, 70, 90)},
       {600, 400},
       0},
      {"five times smaller: discarded",
       {region(1, 2000, 40, 30, 60, 90), region(2, 300, 40, 100, 60, 110)},
       {2000, 0},
       0},
      {"a flat strip along the top: discarded",
       {region(1, 600, 10, 0, 60, 8), region(2, 400, 30, 60, 50, 90)},
       {0, 400},
       0},
      {"a lone flat strip (31 x 11, mean row 5): discarded",
       {region(1, 200, 10, 0, 41, 10), kBackground},
       {0, 0},
       0},
      {"a flat strip, the smallest live region: discarded",
       {region(1, 600, 100, 30, 130, 90), region(2, 200, 10, 0, 41, 10), kBackground},
       {600, 0, 0},
       0},
      {"a flat strip before a region already discarded: discarded",
       {region(1, 200, 10, 0, 41, 10), region(2, 0, 50, 30, 70, 90), kBackground},
       {0, 0, 0},
       0},
      {"a strip of 15 rows is no flat strip",
       {region(1, 200, 10, 0, 41, 15), kBackground},
       {200, 0},
       0},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.m_name);
    std::vector<DTPR_Region> l_regions = k.m_regions;
    std::vector<int> l_join = {0, 1, 2, 3};
    DTPR_MergeRegions(l_regions.data(), (int)l_regions.size(), l_join.data());
    for (size_t i = 0; i < l_regions.size(); ++i)
      EXPECT_EQ(k.m_pixels[i], l_regions[i].m_pixels) << i;
    if (k.m_joinedLabel != 0) {
      EXPECT_EQ(k.m_joinedLabel, l_regions[0].m_label);
      EXPECT_EQ(k.m_joinedLabel, l_regions[1].m_label);
      EXPECT_EQ(k.m_joinedLabel, l_join[k.m_regions[0].m_label]);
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
    for (int x = 34; x < 66; ++x)
      l_image[(size_t)y * kCols + x] = (unsigned char)(x % 3 ? 60 : 200);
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
  // The flat grey patch (214 throughout: score 8) is rejected; its H below 215 does not lift
  // a rejected score to 100.
  EXPECT_EQ(2, l_candidates.m_items[2].m_label);
  EXPECT_EQ(0, l_candidates.m_items[2].m_score);
}

}  // namespace
