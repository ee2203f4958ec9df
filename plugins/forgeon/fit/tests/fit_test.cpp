/*
 * Checks the fits against synthetic points whose true mapping is known. Grid spreads target points
 * over a square and Map computes their raw partners, so a fit should reproduce the matrix that
 * made them. The homography is judged by where it sends points and not by its entries, because its
 * scale is free. Refused inputs are checked for leaving the output arrays as they were.
 */
#include "CalibrationFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Target to raw like the scanner: transposed and stretched, with a slight perspective.
const double g_H[9] = {0.0, 1.3, 1000.0, 1.85, 0.0, 1500.0, 2e-6, -1e-6, 1.0};

void Map(const double i_H[9], double i_x, double i_y, double* o_x, double* o_y) {
  const double l_w = i_H[6] * i_x + i_H[7] * i_y + i_H[8];
  *o_x = (i_H[0] * i_x + i_H[1] * i_y + i_H[2]) / l_w;
  *o_y = (i_H[3] * i_x + i_H[4] * i_y + i_H[5]) / l_w;
}

// Returns i_n squared points with target coordinates from -600 to 600. i_n must be at least 2,
// since the step divides by i_n - 1; with 2 the points are the four corners.
std::vector<CalibrationMatch> Grid(const double i_H[9], int i_n) {
  std::vector<CalibrationMatch> l_m;
  for (int l_i = 0; l_i < i_n; ++l_i)
    for (int l_j = 0; l_j < i_n; ++l_j) {
      CalibrationMatch l_c{-600.0 + 1200.0 * l_i / (i_n - 1), -600.0 + 1200.0 * l_j / (i_n - 1),
                           0.0, 0.0};
      Map(i_H, l_c.m_tx, l_c.m_ty, &l_c.m_rx, &l_c.m_ry);
      l_m.push_back(l_c);
    }
  return l_m;
}

TEST(CalibrationFit, HomographyRecoversTheMapAndRestoresThePoints) {
  for (int l_n : {2, 6}) {  // 4 points (exactly determined) and 36
    auto l_m = Grid(g_H, l_n);
    const auto l_before = l_m;
    double l_h[9];
    ASSERT_EQ(Calibration_FitHomography(l_m.data(), (int)l_m.size(), l_h), 0);
    for (size_t l_i = 0; l_i < l_m.size(); ++l_i) {
      // Only near equality can be asked for, because normalising and restoring the points rounds
      // them.
      EXPECT_NEAR(l_m[l_i].m_tx, l_before[l_i].m_tx, 1e-9);
      EXPECT_NEAR(l_m[l_i].m_ry, l_before[l_i].m_ry, 1e-9);
      double l_x, l_y;
      Map(l_h, l_m[l_i].m_tx, l_m[l_i].m_ty, &l_x, &l_y);
      EXPECT_NEAR(l_x, l_m[l_i].m_rx, 1e-6);
      EXPECT_NEAR(l_y, l_m[l_i].m_ry, 1e-6);
    }
    // Multiplying H by c multiplies both the determinant and h[8] cubed by c cubed, so the
    // product's sign does not depend on the solver's choice of sign. For g_H the determinant is
    // about -2.40.
    EXPECT_LT(Calibration_Determinant(l_h) * l_h[8] * l_h[8] * l_h[8], 0.0) << "orientation kept";
  }
}

TEST(CalibrationFit, HomographyRefusesDegeneratePointsAndLeavesTheResult) {
  double l_h[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
  auto l_m = Grid(g_H, 2);
  EXPECT_EQ(Calibration_FitHomography(l_m.data(), 3, l_h), -1);
  // The target y variance becomes 25 - 25 = 0, so normalising refuses the set although four points
  // are enough in number.
  for (auto& l_c : l_m) l_c.m_ty = 5.0;  // every target point on one row
  EXPECT_EQ(Calibration_FitHomography(l_m.data(), 4, l_h), -1);
  for (double l_v : l_h) EXPECT_EQ(l_v, 7);
}

TEST(CalibrationFit, RadialTermAndScaleAreRecovered) {
  const double l_cx = 1000.0, l_cy = 1500.0, l_k1 = 0.004, l_scale = 1.02;
  GeometryModel l_true{};
  // Without perspective terms the origin maps exactly to (1000, 1500), the centre used for the
  // fit.
  const double l_affine[9] = {0.0, 1.3, 1000.0, 1.85, 0.0, 1500.0, 0.0, 0.0, 1.0};
  for (int l_i = 0; l_i < 9; ++l_i) l_true.H[l_i] = l_affine[l_i];
  // Raw points: the homography's point scaled by 1.02 about the centre, then a small radial term.
  std::vector<CalibrationMatch> l_m = Grid(l_affine, 6);
  for (auto& l_c : l_m) {
    const double l_dx = l_c.m_rx - l_cx, l_dy = l_c.m_ry - l_cy;
    const double l_r2 = (l_dx * l_dx + l_dy * l_dy) * 1e-6;
    l_c.m_rx = l_cx + l_dx * (l_scale + l_k1 * l_r2);
    l_c.m_ry = l_cy + l_dy * (l_scale + l_k1 * l_r2);
  }
  // The starting H lacks the factor 1.02, which the fit has to find and put into H.
  GeometryModel l_fit = l_true;
  ASSERT_EQ(Calibration_FitRadialDistortion(l_m.data(), (int)l_m.size(), l_cx, l_cy, &l_fit), 0);
  EXPECT_NEAR(l_fit.k1, l_k1, 1e-5);
  EXPECT_EQ(l_fit.k2, 0.0);
  double l_x, l_y;
  GeometryLib_ApplyHomography(&l_fit, 600.0, 0.0, &l_x, &l_y);
  // Target x = 600 lies 1110 from the centre in raw y, or 1132.2 after scaling. The radial term
  // would add about 5.5, far beyond the tolerance, so this checks H alone.
  EXPECT_NEAR(l_y - l_cy, 1.85 * 600.0 * l_scale, 0.05);
}

TEST(CalibrationFit, InverseTimesMatrixIsIdentityAndSingularIsRefused) {
  const double l_m[9] = {2, 0, 1, 1, 3, 0, 0, 1, 4};
  EXPECT_DOUBLE_EQ(Calibration_Determinant(l_m), 2 * 12 - 0 + 1 * 1);
  double l_inv[9];
  ASSERT_EQ(Calibration_Invert3x3(l_m, l_inv), 0);
  for (int l_r = 0; l_r < 3; ++l_r)
    for (int l_c = 0; l_c < 3; ++l_c) {
      double l_s = 0;
      for (int l_k = 0; l_k < 3; ++l_k) l_s += l_m[3 * l_r + l_k] * l_inv[3 * l_k + l_c];
      EXPECT_NEAR(l_s, l_r == l_c ? 1.0 : 0.0, 1e-12);
    }
  // The second row is twice the first, and the determinant comes out exactly zero: -2 - 4 + 6.
  const double l_singular[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
  double l_untouched[9] = {9};
  EXPECT_EQ(Calibration_Invert3x3(l_singular, l_untouched), -1);
  EXPECT_EQ(l_untouched[0], 9);
}

}  // namespace
