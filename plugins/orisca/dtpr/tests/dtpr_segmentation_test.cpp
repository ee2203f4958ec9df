// Segmentation of rendered quarter-size slap frames: how many fingers, where they are placed,
// their boxes; and the contrast score's verdict on empty glass.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "DTPR_Segmentation.h"
#include "DtprRender.h"

namespace {

const int kWidth = 1600;  // output area
const int kHeight = 1500;
const int kCols = kWidth / 4;
const int kRows = kHeight / 4;

struct Segmented {
  int m_rc;
  int m_frameScore;
  int m_labelCount;
  int m_rejected;
  DTPR_Context* m_context;
  std::vector<unsigned char> m_mask;
};

DTPR_Context* newContext(int i_fingers, int i_option) {
  const DTPR_Parameters l_params = {1000, 15, 3, 4, 4, 15};
  DTPR_Context* c = nullptr;
  EXPECT_EQ(DTPR_OK, DTPR_CreateContext(1, i_fingers, 0, i_option, 0, 4, &l_params, 64, 48, kWidth,
                                        kHeight, &c));
  c->m_factor = 4;
  return c;
}

Segmented segment(const std::vector<unsigned char>& i_quarter, int i_fingers, int i_option = 0) {
  Segmented s;
  s.m_context = newContext(i_fingers, i_option);
  s.m_mask.assign((size_t)(kWidth / 8) * (kHeight / 8), 0xAA);
  s.m_labelCount = -1;
  s.m_rc = DTPR_SegmentFrame(i_quarter.data(), kRows, kCols, s.m_context, &s.m_frameScore,
                             s.m_mask.data(), &s.m_labelCount, &s.m_rejected);
  return s;
}

struct Case {
  const char* m_name;
  std::vector<dtpr_test::Finger> m_fingers;
  int m_expected;                // fingers the capture expects
  std::vector<int> m_positions;  // finger position of each rendered finger, left to right
  double m_boxTolerance = 4;     // quarter pixels
};

TEST(DtprSegmentFrame, FingersCountPlacementAndBoxes) {
  using dtpr_test::slapHand;
  const Case kCases[] = {
      {"four fingers", slapHand(4, kWidth, kHeight), 4, {0, 1, 2, 3}},
      {"two fingers on the left",
       {slapHand(4, kWidth, kHeight)[0], slapHand(4, kWidth, kHeight)[1]},
       2,
       {0, 1}},
      {"two thumbs", dtpr_test::thumbs(kWidth, kHeight), 2, {1, 2}},
      // A lone finger must be pressed flat (larger, darker): the threshold sits 3 levels above
      // the mean of the frame, which a small finger barely moves off the glass's own level.
      // Its box takes in the specks of glass noise next to it.
      {"one finger in the right quarter", {{1400, 750, 230, 540}}, 1, {3}, 16},
      {"one finger left of the middle", {{700, 760, 230, 540}}, 1, {1}, 16},
      {"three fingers shifted right", slapHand(3, kWidth, kHeight, 200), 4, {1, 2, 3}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.m_name);
    const std::vector<unsigned char> l_quarter =
        dtpr_test::renderOutput(kWidth, kHeight, 4, k.m_fingers, 7);
    Segmented s = segment(l_quarter, k.m_expected);
    ASSERT_EQ(DTPR_OK, s.m_rc);
    DTPR_Context* c = s.m_context;
    EXPECT_LT(s.m_frameScore, 1000);
    EXPECT_EQ(k.m_fingers.size(), c->m_foundCount);
    EXPECT_EQ(k.m_fingers.size(), c->m_keptCount);
    EXPECT_EQ(0, c->m_notFinger);
    EXPECT_EQ(0, s.m_rejected);
    std::vector<bool> l_placed(4, false);
    for (size_t i = 0; i < k.m_fingers.size(); ++i) {
      const dtpr_test::Finger& f = k.m_fingers[i];
      const int j = k.m_positions[i];
      l_placed[j] = true;
      EXPECT_EQ(100, c->m_fingerScore[j]) << "position " << j;
      // Centres are whole label pixels (8 output pixels), and the median's window, anchored at
      // its top left, moves the picture up and left by 2 quarter pixels.
      EXPECT_NEAR(f.m_cx, c->m_centreX[j], 24) << "position " << j;
      EXPECT_NEAR(f.m_cy, c->m_centreY[j], 24) << "position " << j;
      // Boxes land in candidate order while fewer than five candidates exist; at factor 4
      // they are in quarter-image pixels.
      const uint16_t* l_box = c->m_fingerBox[i];
      const double l_tol = k.m_boxTolerance;
      EXPECT_NEAR((f.m_cx - f.m_width / 2) / 4, l_box[0], l_tol) << "finger " << i;
      EXPECT_NEAR((f.m_cy - f.m_height / 2) / 4, l_box[1], l_tol) << "finger " << i;
      EXPECT_NEAR(f.m_width / 4, l_box[2], l_tol) << "finger " << i;
      EXPECT_NEAR(f.m_height / 4, l_box[3], l_tol) << "finger " << i;
    }
    for (int j = 0; j < 4; ++j) {
      if (!l_placed[j]) {
        EXPECT_EQ(0, c->m_fingerScore[j]) << "position " << j;
      }
    }
    // The mask holds a label per finger region (and specks of glass noise).
    EXPECT_GT(s.m_labelCount, (int)k.m_fingers.size());
    for (size_t i = 0; i < k.m_fingers.size(); ++i) {
      const dtpr_test::Finger& f = k.m_fingers[i];
      EXPECT_NE(0, s.m_mask[(size_t)(f.m_cy / 8) * (kWidth / 8) + (size_t)(f.m_cx / 8)]);
    }
    DTPR_ReleaseContext(c);
  }
}

TEST(DtprSegmentFrame, FiveFingersWhileFourExpectedDropsTheWeakest) {
  std::vector<dtpr_test::Finger> l_fingers = dtpr_test::slapHand(4, kWidth, kHeight);
  for (dtpr_test::Finger& f : l_fingers) f.m_cx = f.m_cx * 0.8 + 40;
  l_fingers.push_back({1520, 750, 130, 420});
  std::vector<unsigned char> l_quarter = dtpr_test::renderOutput(kWidth, kHeight, 4, l_fingers, 3);
  // The fifth finger is faint: pale ridges give it the smallest score.
  for (int y = 0; y < kRows; ++y) {
    for (int x = (1520 - 65) / 4; x < kCols; ++x) {
      unsigned char& p = l_quarter[(size_t)y * kCols + x];
      if (p < 225) p = (unsigned char)(200 + (p - 40) / 10);
    }
  }
  Segmented s = segment(l_quarter, 4);
  ASSERT_EQ(DTPR_OK, s.m_rc);
  EXPECT_EQ(5, s.m_context->m_foundCount);
  EXPECT_EQ(4, s.m_context->m_keptCount);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(100, s.m_context->m_fingerScore[j]);
  EXPECT_LT(s.m_context->m_centreX[3], 1400);
  DTPR_ReleaseContext(s.m_context);
}

TEST(DtprSegmentFrame, EmptyGlassShowsNoFingerAndLeavesTheMask) {
  const std::vector<unsigned char> l_quarter = dtpr_test::renderOutput(kWidth, kHeight, 4, {}, 1);
  Segmented s = segment(l_quarter, 4);
  ASSERT_EQ(DTPR_OK, s.m_rc);
  EXPECT_EQ(1100, s.m_frameScore);  // fewer than 50 grey levels
  EXPECT_EQ(0, s.m_context->m_foundCount);
  EXPECT_EQ(0, s.m_context->m_notFinger);
  EXPECT_EQ(-1, s.m_labelCount);
  for (unsigned char v : s.m_mask) ASSERT_EQ(0xAA, v);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(0, s.m_context->m_fingerScore[j]);
  DTPR_ReleaseContext(s.m_context);
}

TEST(DtprSegmentFrame, FlatObjectIsNoFinger) {
  // A large flat patch without ridges (a sheet of paper): found, but its grey levels do not
  // spread like a finger's, so the frame counts as showing no finger.
  std::vector<unsigned char> l_quarter = dtpr_test::renderOutput(kWidth, kHeight, 4, {}, 5);
  for (int y = 60; y < 290; ++y) {
    for (int x = 50; x < 300; ++x)
      l_quarter[(size_t)y * kCols + x] = (unsigned char)(214 + (x & 1));
  }
  // A small ramp (too small to be a candidate) gives the frame more than 50 grey levels.
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 40; ++x) {
      l_quarter[(size_t)(320 + y) * kCols + 320 + x] = (unsigned char)(30 + 5 * x + y);
    }
  }
  Segmented s = segment(l_quarter, 4);
  ASSERT_EQ(DTPR_OK, s.m_rc);
  EXPECT_EQ(0, s.m_context->m_foundCount);
  EXPECT_EQ(1, s.m_context->m_notFinger);
  EXPECT_EQ(1, s.m_rejected);
  EXPECT_EQ(1001, s.m_frameScore);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(0, s.m_context->m_fingerScore[j]);
  DTPR_ReleaseContext(s.m_context);
}

TEST(DtprSegmentFrame, RegionWiderThanAFingerIsDiscarded) {
  // A flat bar across 4/5 of the glass above the hand would score as a fifth finger.
  std::vector<unsigned char> l_quarter =
      dtpr_test::renderOutput(kWidth, kHeight, 4, dtpr_test::slapHand(4, kWidth, kHeight), 2);
  for (int y = 60; y < 80; ++y) {
    for (int x = 40; x < 360; ++x)
      l_quarter[(size_t)y * kCols + x] = (unsigned char)(150 + (x & 1));
  }
  Segmented s = segment(l_quarter, 4);
  ASSERT_EQ(DTPR_OK, s.m_rc);
  EXPECT_EQ(4, s.m_context->m_foundCount);
  EXPECT_EQ(0, s.m_rejected);
  DTPR_ReleaseContext(s.m_context);
}

TEST(DtprSegmentFrame, PlacementIndicators) {
  std::vector<dtpr_test::Finger> l_together = dtpr_test::slapHand(4, kWidth, kHeight);
  for (int i = 0; i < 4; ++i) l_together[i].m_cx = 500 + 195 * i;
  struct Case {
    const char* m_name;
    std::vector<dtpr_test::Finger> m_fingers;
    int m_option;
    std::vector<int> m_indicators;
  } const kCases[] = {
      {"well placed", dtpr_test::slapHand(4, kWidth, kHeight), 1, {0, 0, 0, 0, 0, 0}},
      {"pressed together", l_together, 1, {0, 0, 0, 0, 1, 0}},
      {"cut by the right edge",
       dtpr_test::slapHand(4, kWidth, kHeight, 160),
       1,
       {0, 1, 0, 0, 0, 0}},
      {"without the option", dtpr_test::slapHand(4, kWidth, kHeight, 160), 0, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.m_name);
    Segmented s =
        segment(dtpr_test::renderOutput(kWidth, kHeight, 4, k.m_fingers, 9), 4, k.m_option);
    ASSERT_EQ(DTPR_OK, s.m_rc);
    EXPECT_EQ(4, s.m_context->m_keptCount);
    const std::vector<int> l_indicators(s.m_context->m_indicators, s.m_context->m_indicators + 6);
    EXPECT_EQ(k.m_indicators, l_indicators);
    DTPR_ReleaseContext(s.m_context);
  }
}

TEST(DtprContrastScore, SumsOfLargeImagesDoNotWrap) {
  // 10000 x 10 of 255 with one darker column: row sums exceed 2^31 / 10000.
  const int l_cols = 10000;
  const int l_rows = 60;
  std::vector<unsigned char> l_image((size_t)l_cols * l_rows, 255);
  for (int y = 0; y < l_rows; ++y) {
    for (int x = 0; x < 60; ++x) l_image[(size_t)y * l_cols + x] = (unsigned char)(100 + y);
  }
  int l_score = 0;
  ASSERT_EQ(DTPR_OK, DTPR_ContrastScore(l_image.data(), l_cols, l_rows, &l_score));
  // Row ratio near 10000 (a darker strip of 60 columns in 10000), column ratio about
  // (100..159) / 255: s = -200 + (9990 + 5075) / 2.
  EXPECT_GT(l_score, 700);
  EXPECT_LT(l_score, 800);
}

}  // namespace
