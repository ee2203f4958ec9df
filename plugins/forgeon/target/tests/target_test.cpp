/*
 * Checks the target code step by step on small synthetic inputs with known answers, then runs
 * square and mark detection on a fully rendered raw image. The model built by
 * Calibration_BuildTargetModel stays inside the library and the getters read it, so a build must
 * come before them; the rendered test gets its build from Render. Blobs are judged and relabelled
 * in place through their flag and corner fields, which is why cases use fresh blobs. Match and
 * blob arrays handed out by the library are released here with free().
 */
#include "CalibrationTarget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <random>
#include <vector>

#include "target_render.h"

namespace {

using Bytes = std::vector<unsigned char>;
using forgeon_test::TargetScene;

TEST(CalibrationTarget, ModelInPixelsAboutTheCentre) {
  ASSERT_EQ(Calibration_BuildTargetModel(CALIBRATION_PIXELS_PER_MM), 0);
  float l_s[6], l_p[CALIBRATION_TARGET_POINTS][2];
  ASSERT_EQ(Calibration_GetSquares(l_s), 0);
  ASSERT_EQ(Calibration_GetTargetPoints(l_p), 0);
  // Each square is stored as centre x, centre y and side, measured from the target's centre at
  // (35, 35) mm. At 19.7 pixels per mm, the big square at (47, 15) mm gives 12 x 19.7 = 236.4 and
  // -20 x 19.7 = -394, and its 8 mm side gives 157.6.
  const float l_expected[6] = {236.4f, -394.0f, 157.6f, -591.0f, 492.5f, 98.5f};
  for (int l_i = 0; l_i < 6; ++l_i) EXPECT_NEAR(l_s[l_i], l_expected[l_i], 1e-3) << l_i;
  EXPECT_FLOAT_EQ(l_p[0][0], -689.5f);
  EXPECT_FLOAT_EQ(l_p[10][1], 17.5f * 19.7f - 689.5f);
  EXPECT_FLOAT_EQ(l_p[31][0], 689.5f);
  EXPECT_FLOAT_EQ(l_p[31][1], 689.5f);
}

// Leaves everything but size and flag at zero, so a test that depends on centres or corners must
// fill them in itself.
SegmentBlob Box(int i_w, int i_h) {
  SegmentBlob l_b{};
  l_b.m_width = i_w;
  l_b.m_height = i_h;
  l_b.m_flag = SEGMENT_FLAG_CANDIDATE;
  return l_b;
}

TEST(CalibrationTarget, SquareAndMarkSizeWindows) {
  struct Case {
    int w, h;
    bool small;
  } l_squares[] = {{130, 165, true}, {140, 165, false}, {101, 151, true}, {100, 170, false}};
  for (const Case& l_c : l_squares) {
    // The second box is a valid big square in every case, so the result turns on the first box
    // alone. At height 165 a width of 130 passes and 140 fails.
    SegmentBlob l_b[2] = {Box(l_c.w, l_c.h), Box(210, 300)};
    // The centres must differ, because corner naming needs a direction from the small square to
    // the big one.
    l_b[0].m_meanX = l_b[0].m_meanY = 0;
    l_b[1].m_meanX = l_b[1].m_meanY = 500;
    int l_big = -1, l_small = -1;
    EXPECT_EQ(Calibration_OrderSquareCorners(l_b, 2, &l_big, &l_small), l_c.small ? 1 : 0)
        << l_c.w << "x" << l_c.h;
  }
  struct Mark {
    int w, h;
    bool kept;
  } l_marks[] = {{40, 58, true},  {40, 44, false}, {66, 80, false},
                 {30, 50, false}, {50, 80, true},  {45, 80, false}};
  // Width and height are judged together: 40 x 58 and 50 x 80 stay, yet 45 x 80 goes although its
  // width lies between theirs.
  for (const Mark& l_m : l_marks) {
    SegmentBlob l_b = Box(l_m.w, l_m.h);
    Calibration_FilterMarks(&l_b, 1);
    EXPECT_EQ(l_b.m_flag, l_m.kept ? SEGMENT_FLAG_CANDIDATE : SEGMENT_FLAG_REJECTED)
        << l_m.w << "x" << l_m.h;
  }
}

// Corner names depend on the line between the two squares, not on the image axes. This makes the
// corners correspond to the model even when the raw image is turned or transposed.
TEST(CalibrationTarget, CornersAreNamedAlongTheSmallToBigDirection) {
  // Small square at (0, 0), big square straight to its right: d = (+1, 0).
  SegmentBlob l_b[2] = {Box(120, 170), Box(210, 300)};
  l_b[0].m_meanX = 0, l_b[0].m_meanY = 0;
  l_b[1].m_meanX = 1000, l_b[1].m_meanY = 0;
  // Small square as a diamond: right (10, 0), bottom (0, 10), left (-10, 0), top (0, -10).
  auto l_set = [](SegmentBlob& b, int tr0, int tr1, int br0, int br1, int bl0, int bl1, int tl0,
                  int tl1) {
    b.m_topRight[0] = tr0, b.m_topRight[1] = tr1, b.m_bottomRight[0] = br0,
    b.m_bottomRight[1] = br1, b.m_bottomLeft[0] = bl0, b.m_bottomLeft[1] = bl1,
    b.m_topLeft[0] = tl0, b.m_topLeft[1] = tl1;
  };
  // The corners go in with bottom right at (0, 10) and top left at (0, -10), the reverse of what
  // the direction demands. The call therefore has to swap these two, and labels left as they were
  // would fail.
  l_set(l_b[0], 10, 0, 0, 10, -10, 0, 0, -10);
  l_set(l_b[1], 1010, 0, 1000, 10, 990, 0, 1000, -10);
  int l_big = -1, l_small = -1;
  ASSERT_EQ(Calibration_OrderSquareCorners(l_b, 2, &l_big, &l_small), 1);
  EXPECT_EQ(l_big, 1);
  EXPECT_EQ(l_small, 0);
  // Largest cosine: (10, 0); smallest: (-10, 0); side = dx vy > 0 below: (0, 10); above: (0, -10).
  EXPECT_EQ(l_b[0].m_topRight[0], 10);
  EXPECT_EQ(l_b[0].m_bottomLeft[0], -10);
  EXPECT_EQ(l_b[0].m_topLeft[1], 10);
  EXPECT_EQ(l_b[0].m_bottomRight[1], -10);
  // The big square uses the same direction, with corners taken relative to its own centre: (1000,
  // 10) minus (1000, 0) is (0, 10), again on the positive side.
  EXPECT_EQ(l_b[1].m_topLeft[1], 10);
}

// A white image with one ideal template cross centred at (i_x, i_y).
Bytes CrossImage(int i_cols, int i_rows, int i_x, int i_y, unsigned char i_ink) {
  // Arms reach 20 pixels from the centre and are 3 wide, giving a 41 x 41 pattern. Indices are not
  // checked, so i_y needs 20 rows above and below it.
  Bytes l_img((size_t)i_cols * i_rows, 255);
  for (int l_d = -20; l_d <= 20; ++l_d)
    for (int l_w = -1; l_w <= 1; ++l_w) {
      l_img[(size_t)(i_y + l_w) * i_cols + i_x + l_d] = i_ink;
      l_img[(size_t)(i_y + l_d) * i_cols + i_x + l_w] = i_ink;
    }
  return l_img;
}

TEST(CalibrationTarget, CorrelationFindsTheCrossWithinItsSearchWindow) {
  const int l_cols = 200, l_rows = 150;
  struct Case {
    int crossX, crossY, startX, startY;
    int found;
    int foundX, foundY;
  } l_cases[] = {
      {100, 70, 110, 80, 1, 100, 70},  // cross up and left of the start
      {100, 70, 100, 70, 1, 100, 70},
      {100, 70, 85, 62, 1, 100, 70},
      // Start 10 pixels from the right border: origins stop at cols - 42, centres at cols - 22.
      {178, 70, 190, 70, 1, 178, 70},
      {180, 70, 190, 70, 1, 178, 70},
  };
  for (const Case& l_c : l_cases) {
    const Bytes l_img = CrossImage(l_cols, l_rows, l_c.crossX, l_c.crossY, 0);
    int l_x = -1, l_y = -1;
    // The last case cannot reach its cross at 180 and settles for the border limit 178. Shifted by
    // 2 pixels, the window shares 1368 white pixels with the template, so it scores 1368 /
    // sqrt(1444 x 1450) = 0.945, just above 0.94.
    EXPECT_EQ(Calibration_RefineByCorrelation(0.94f, l_img.data(), l_cols, l_rows, l_c.startX,
                                              l_c.startY, &l_x, &l_y),
              l_c.found)
        << l_c.crossX << " from " << l_c.startX;
    if (l_c.found) {
      EXPECT_EQ(l_x, l_c.foundX);
      EXPECT_EQ(l_y, l_c.foundY);
    }
  }
  // A blank window scores sqrt(1444 / 1681) = 0.927: below the threshold.
  const Bytes l_blank((size_t)l_cols * l_rows, 200);
  int l_x = -1, l_y = -1;
  // The score is not corrected for mean brightness, so even empty paper correlates strongly. A
  // threshold of 0.92 accepts it, and only one above 0.927 demands an actual cross.
  EXPECT_EQ(
      Calibration_RefineByCorrelation(0.92f, l_blank.data(), l_cols, l_rows, 100, 70, &l_x, &l_y),
      1);
  EXPECT_EQ(
      Calibration_RefineByCorrelation(0.94f, l_blank.data(), l_cols, l_rows, 100, 70, &l_x, &l_y),
      0);
  // No window fits: nothing is written.
  l_x = l_y = -1;
  // The template is 41 pixels on a side, so a 30 x 30 image offers no origin at all, however low
  // the threshold.
  EXPECT_EQ(Calibration_RefineByCorrelation(0.5f, l_blank.data(), 30, 30, 10, 10, &l_x, &l_y), 0);
  EXPECT_EQ(l_x, -1);
}

TEST(CalibrationTarget, OpeningDropsThinLinesAndClosingFillsGaps) {
  const int l_cols = 60, l_rows = 40;
  Bytes l_mask((size_t)l_cols * l_rows, 255);
  auto l_fill = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) l_mask[(size_t)y * l_cols + x] = 0;
  };
  l_fill(10, 10, 25, 29);  // 16 x 20 block
  l_fill(30, 5, 55, 8);    // 4-pixel line
  Bytes l_open = l_mask;
  // Erosion with n = 9 takes 4 pixels off each side, shrinking the block to 8 x 12, and dilation
  // restores it exactly. No 9 x 9 window fits in the 4-pixel line, so nothing is left of it to
  // grow back.
  Calibration_OpenMask(l_open.data(), l_cols, l_rows, 9);
  EXPECT_EQ(l_open, [&] {
    Bytes l_b((size_t)l_cols * l_rows, 255);
    for (int y = 10; y <= 29; ++y)
      for (int x = 10; x <= 25; ++x) l_b[(size_t)y * l_cols + x] = 0;
    return l_b;
  }());

  Bytes l_gap((size_t)l_cols * l_rows, 255);
  for (int x = 10; x <= 40; ++x)
    if (x < 20 || x > 24) l_gap[(size_t)20 * l_cols + x] = 0;  // a 5-pixel gap in a line
  // Dilation with n = 7 reaches 3 pixels from each end, enough to bridge 5. The erosion then trims
  // the line back to its old ends and to one row, which the last two checks confirm.
  Calibration_CloseMask(l_gap.data(), l_cols, l_rows, 7);
  for (int x = 10; x <= 40; ++x) EXPECT_EQ(l_gap[(size_t)20 * l_cols + x], 0) << x;
  EXPECT_EQ(l_gap[(size_t)20 * l_cols + 9], 255);
  EXPECT_EQ(l_gap[(size_t)19 * l_cols + 15], 255);

  // A dark pixel in the border band neither survives an erosion nor spreads.
  Bytes l_edge((size_t)l_cols * l_rows, 255);
  // For n = 7 the border band is 3 pixels deep, so row 1 lies within it.
  l_edge[(size_t)1 * l_cols + 30] = 0;
  Calibration_CloseMask(l_edge.data(), l_cols, l_rows, 7);
  for (unsigned char l_v : l_edge) ASSERT_EQ(l_v, 255);
}

TEST(CalibrationTarget, MatchingTakesTheNearestPointBelow110) {
  const float l_points[3][2] = {{0, 0}, {200, 0}, {0, 300}};
  // With the identity, target and blob coordinates coincide and distances can be read straight
  // from the numbers.
  const double l_identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::vector<SegmentBlob> l_b(5, Box(40, 58));
  const double l_pos[5][2] = {{5, 5}, {-3, 2}, {115, 0}, {150, 10}, {0, 190}};
  for (int l_i = 0; l_i < 5; ++l_i)
    l_b[l_i].m_meanX = l_pos[l_i][0], l_b[l_i].m_meanY = l_pos[l_i][1];
  // This blob is under 4 pixels from point 0 and would match it, so the count of 1 for that point
  // shows that rejected blobs are skipped.
  l_b[1].m_flag = SEGMENT_FLAG_REJECTED;
  int l_counters[3] = {0, 0, 0};
  CalibrationMatch* l_m = nullptr;
  int l_n = 0;
  ASSERT_EQ(Calibration_MatchMarks(l_b.data(), 5, l_identity, l_points, 3, &l_m, &l_n, l_counters),
            0);
  // (5,5) -> 0; (115,0) is 115 from 0 and 85 from 1 -> 1; (150,10) -> 1; (0,190) -> 2 (110 is
  // not below 110 from (0,300)? it is 110 away: no match).
  ASSERT_EQ(l_n, 3);
  // Matches keep the order of the blobs. A point may be taken more than once: blobs 2 and 3 both
  // go to point 1, which its counter reports as 2.
  EXPECT_EQ(l_m[0].m_tx, 0);
  EXPECT_EQ(l_m[1].m_tx, 200);
  EXPECT_EQ(l_m[2].m_tx, 200);
  EXPECT_EQ(l_m[2].m_rx, 150);
  EXPECT_EQ(l_counters[0], 1);
  EXPECT_EQ(l_counters[1], 2);
  EXPECT_EQ(l_counters[2], 0);
  free(l_m);
}

TEST(CalibrationTarget, RenderedTargetGivesSquaresAndAllCrosses) {
  TargetScene l_scene;
  const Bytes l_raw = forgeon_test::Render(l_scene);
  double l_H[9];
  // The homography found here takes points about the target's centre, whereas the scene's own
  // takes output pixels; RawOf adds half the output size to bridge the two.
  ASSERT_EQ(Calibration_FindSquares(l_raw.data(), l_scene.m_rawWidth, l_scene.m_rawHeight, l_H), 1);
  float l_points[CALIBRATION_TARGET_POINTS][2];
  Calibration_GetTargetPoints(l_points);
  GeometryModel l_model{};
  for (int l_i = 0; l_i < 9; ++l_i) l_model.H[l_i] = l_H[l_i];
  for (int l_p : {0, 4, 27, 31}) {  // the target's corners, far from the squares
    double l_x, l_y, l_ex, l_ey;
    GeometryLib_ApplyHomography(&l_model, l_points[l_p][0], l_points[l_p][1], &l_x, &l_y);
    forgeon_test::RawOf(l_scene, l_points[l_p][0], l_points[l_p][1], &l_ex, &l_ey);
    // The fit rests on two squares only, so errors grow towards the far corners, hence the wide
    // tolerance. Point 31, for example, is expected at raw (1896.35, 2775.575).
    EXPECT_NEAR(l_x, l_ex, 25.0) << l_p;
    EXPECT_NEAR(l_y, l_ey, 25.0) << l_p;
  }

  SegmentBlob* l_blobs = nullptr;
  int l_count = 0;
  ASSERT_EQ(Calibration_FindMarks(l_raw.data(), l_scene.m_rawWidth, l_scene.m_rawHeight, &l_blobs,
                                  &l_count),
            0);
  int l_found = 0;
  // Cross 8 (46, 13) mm lies inside the big square (47, 15) mm and is never seen.
  for (int l_p = 0; l_p < CALIBRATION_TARGET_POINTS; ++l_p) {
    if (l_p == 8) continue;
    double l_ex, l_ey;
    forgeon_test::RawOf(l_scene, l_points[l_p][0], l_points[l_p][1], &l_ex, &l_ey);
    // A cross is reported as missing once the last blob has failed to match. With no blobs at all
    // this loop stays silent, and the count of found crosses below catches it.
    for (int l_i = 0; l_i < l_count; ++l_i)
      if (l_blobs[l_i].m_flag == SEGMENT_FLAG_CANDIDATE &&
          std::hypot(l_blobs[l_i].m_meanX - l_ex, l_blobs[l_i].m_meanY - l_ey) < 2.0) {
        ++l_found;
        break;
      } else if (l_i == l_count - 1) {
        ADD_FAILURE() << "cross " << l_p << " at " << l_ex << ", " << l_ey;
      }
  }
  int l_candidates = 0;
  // Equal totals for found crosses and flagged blobs mean that no other blob, such as a square,
  // was left as a mark.
  for (int l_i = 0; l_i < l_count; ++l_i) l_candidates += l_blobs[l_i].m_flag != 0;
  EXPECT_EQ(l_found, CALIBRATION_TARGET_POINTS - 1);
  EXPECT_EQ(l_candidates, CALIBRATION_TARGET_POINTS - 1);
  free(l_blobs);
}

}  // namespace

namespace {

// Erosion or dilation by its definition: the n x n window about each pixel, looked at whole.
std::vector<unsigned char> BruteMorphology(const std::vector<unsigned char>& i_mask, int i_cols,
                                           int i_rows, int i_n, bool i_erode) {
  // Pixels nearer than this radius to the border form a band with rules of its own, applied
  // through l_inside.
  const int l_r = (i_n - 1) / 2;
  auto l_inside = [&](int i_x, int i_y) {
    return i_x >= l_r && i_y >= l_r && i_x < i_cols - l_r && i_y < i_rows - l_r;
  };
  std::vector<unsigned char> l_out(i_mask.size(), 255);
  for (int l_y = 0; l_y < i_rows; ++l_y)
    for (int l_x = 0; l_x < i_cols; ++l_x) {
      int l_dark = 0, l_seeds = 0;
      for (int l_dy = -l_r; l_dy <= l_r; ++l_dy)
        for (int l_dx = -l_r; l_dx <= l_r; ++l_dx) {
          const int l_px = l_x + l_dx, l_py = l_y + l_dy;
          if (l_px < 0 || l_py < 0 || l_px >= i_cols || l_py >= i_rows) continue;
          // Any value other than 255 is dark, so the grey 128 in the random masks counts as ink.
          const bool l_isDark = i_mask[(size_t)l_py * i_cols + l_px] != 255;
          l_dark += l_isDark;
          l_seeds += l_isDark && l_inside(l_px, l_py);
        }
      // Erosion needs a full dark window and gives white in the band. Dilation may write into the
      // band but takes no seeds from it.
      const bool l_result = i_erode ? l_inside(l_x, l_y) && l_dark == i_n * i_n : l_seeds > 0;
      l_out[(size_t)l_y * i_cols + l_x] = l_result ? 0 : 255;
    }
  return l_out;
}

}  // namespace

// Opening (n = 9) and closing (n = 7) of random masks equal erosion and dilation by definition.
TEST(CalibrationTarget, MaskMorphologyMatchesTheWindowDefinition) {
  // The fixed seed repeats the same masks on every run, so a failure can be reproduced.
  std::mt19937 l_rng(11);
  const int l_cols = 61, l_rows = 47;
  for (int l_round = 0; l_round < 4; ++l_round) {
    std::vector<unsigned char> l_mask((size_t)l_cols * l_rows);
    // Zeros make up 30, 45, 60 and 75 percent over the rounds. Half of the remainder is 128, so
    // the dark share runs from about 65 to 87 percent.
    for (auto& l_p : l_mask)
      l_p = (l_rng() % 100) < (unsigned)(30 + 15 * l_round) ? 0 : (l_rng() % 2 ? 255 : 128);
    std::vector<unsigned char> l_open = l_mask, l_close = l_mask;
    Calibration_OpenMask(l_open.data(), l_cols, l_rows, 9);
    Calibration_CloseMask(l_close.data(), l_cols, l_rows, 7);
    EXPECT_EQ(l_open, BruteMorphology(BruteMorphology(l_mask, l_cols, l_rows, 9, true), l_cols,
                                      l_rows, 9, false));
    // Erosion comes last in a closing, so the outer 3 pixels end up white whatever they held
    // before.
    EXPECT_EQ(l_close, BruteMorphology(BruteMorphology(l_mask, l_cols, l_rows, 7, false), l_cols,
                                       l_rows, 7, true));
  }
}
