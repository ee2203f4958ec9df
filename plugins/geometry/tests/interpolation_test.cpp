/*
 * Checks the interpolation, power and radial helpers against values worked out directly from their
 * formulas.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "GeometryLib.h"

// A bicubic patch has 16 coefficients, fixed by 16 corner numbers, so a random cubic must come
// back to within rounding.
TEST(GeometryInterpolation, BicubicReproducesACubicPatch) {
  // p(t, u) = sum c[4m + n] t^n u^m: its corner values and derivatives must give p back.
  std::mt19937 l_rng(17);
  std::uniform_real_distribution<double> l_d(-3.0, 3.0);
  double l_c[16];
  for (double& l_v : l_c) l_v = l_d(l_rng);
  auto l_eval = [&](double i_t, double i_u, int i_dt, int i_du) {
    double l_s = 0.0;
    for (int l_m = 0; l_m < 4; ++l_m)
      for (int l_n = 0; l_n < 4; ++l_n) {
        // Differentiating a constant term gives zero. Skipping it also avoids pow(0, -1), which is
        // infinite and would turn the sum into NaN.
        if (l_n < i_dt || l_m < i_du) continue;
        const double l_ft = i_dt ? l_n * std::pow(i_t, l_n - 1) : std::pow(i_t, l_n);
        const double l_fu = i_du ? l_m * std::pow(i_u, l_m - 1) : std::pow(i_u, l_m);
        l_s += l_c[4 * l_m + l_n] * l_ft * l_fu;
      }
    return l_s;
  };
  const double l_corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  double l_y[16];
  for (int l_k = 0; l_k < 4; ++l_k) {
    const double l_t = l_corners[l_k][0], l_u = l_corners[l_k][1];
    // Four values per group: p, its t derivative, its u derivative, then the mixed one, with t
    // moving first among the corners.
    l_y[l_k] = l_eval(l_t, l_u, 0, 0);
    l_y[4 + l_k] = l_eval(l_t, l_u, 1, 0);
    l_y[8 + l_k] = l_eval(l_t, l_u, 0, 1);
    l_y[12 + l_k] = l_eval(l_t, l_u, 1, 1);
  }
  for (double l_t : {0.0, 0.25, 0.6, 1.0})
    for (double l_u : {0.0, 0.5, 0.9})
      EXPECT_NEAR(GeometryLib_Bicubic(l_y, l_t, l_u), l_eval(l_t, l_u, 0, 0), 1e-12);
}

TEST(GeometryInterpolation, SmallHelpers) {
  EXPECT_DOUBLE_EQ(GeometryLib_Bilinear(1, 2, 3, 4, 0.0, 0.0), 1);
  EXPECT_DOUBLE_EQ(GeometryLib_Bilinear(1, 2, 3, 4, 1.0, 1.0), 4);
  EXPECT_DOUBLE_EQ(GeometryLib_Bilinear(1, 2, 3, 4, 0.5, 0.5), 2.5);
  // Unequal weights pin the argument order: the second value gets t(1 - u) = 0.125, and 8 x 0.125
  // = 1.
  EXPECT_DOUBLE_EQ(GeometryLib_Bilinear(0, 8, 0, 0, 0.25, 0.5), 1);
  EXPECT_DOUBLE_EQ(GeometryLib_Bilinear(0, 0, 4, 8, 0.5, 0.5), 3);
  struct Case {
    double x;
    int e;
    double expect;
  } l_cases[] = {{2, 0, 1}, {2, 1, 2}, {2, 10, 1024}, {-3, 3, -27}, {1.5, 5, 7.59375}};
  for (const Case& l_c : l_cases) EXPECT_DOUBLE_EQ(GeometryLib_Power(l_c.x, l_c.e), l_c.expect);
  double l_x, l_y;
  GeometryLib_ApplyRadialAspect(0.1, 2.0, 3.0, 1.0, &l_x, &l_y);
  // The scale is 1 + 0.1 x 11 = 2.1, giving 6.3 and 2.1.
  EXPECT_DOUBLE_EQ(l_x, 3.0 * (1 + 0.1 * (9 + 2)));
  EXPECT_DOUBLE_EQ(l_y, 1.0 * (1 + 0.1 * (9 + 2)));
}
