// Interpolation helpers of the library.
#include "GeometryLib.h"

// Row i gives the coefficient c[i] of t^(i % 4) u^(i / 4) from the 16 corner conditions; the exact
// inverse of the matrix that takes the coefficients to those conditions.
const int GeometryLib_BicubicWeights[16][16] = {
    {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {-3, 3, 0, 0, -2, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {2, -2, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, -3, 3, 0, 0, -2, -1, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 2, -2, 0, 0, 1, 1, 0, 0},
    {-3, 0, 3, 0, 0, 0, 0, 0, -2, 0, -1, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, -3, 0, 3, 0, 0, 0, 0, 0, -2, 0, -1, 0},
    {9, -9, -9, 9, 6, 3, -6, -3, 6, -6, 3, -3, 4, 2, 2, 1},
    {-6, 6, 6, -6, -3, -3, 3, 3, -4, 4, -2, 2, -2, -2, -1, -1},
    {2, 0, -2, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 2, 0, -2, 0, 0, 0, 0, 0, 1, 0, 1, 0},
    {-6, 6, 6, -6, -4, -2, 4, 2, -3, 3, -3, 3, -2, -1, -2, -1},
    {4, -4, -4, 4, 2, 2, -2, -2, 2, -2, 2, -2, 1, 1, 1, 1},
};

double GeometryLib_Bilinear(double i_a, double i_b, double i_c, double i_d, double i_fx,
                            double i_fy) {
  return (1.0 - i_fx) * (1.0 - i_fy) * i_a + i_fx * (1.0 - i_fy) * i_b + (1.0 - i_fx) * i_fy * i_c +
         i_fx * i_fy * i_d;
}

double GeometryLib_Power(double i_x, int i_e) {
  if (i_e == 0) return 1.0;
  const double l_half = GeometryLib_Power(i_x, i_e / 2);
  const double l_square = l_half * l_half;
  return (i_e % 2 != 0) ? l_square * i_x : l_square;
}

double GeometryLib_Bicubic(const double i_y[16], double i_t, double i_u) {
  double l_c[16];
  for (int l_i = 0; l_i < 16; ++l_i) {
    double l_s = 0.0;
    for (int l_k = 0; l_k < 16; ++l_k) l_s += GeometryLib_BicubicWeights[l_i][l_k] * i_y[l_k];
    l_c[l_i] = l_s;
  }
  // Horner in t for each power of u, then in u.
  double l_p = 0.0;
  for (int l_m = 3; l_m >= 0; --l_m) {
    const double* l_row = l_c + 4 * l_m;
    const double l_q = ((l_row[3] * i_t + l_row[2]) * i_t + l_row[1]) * i_t + l_row[0];
    l_p = l_p * i_u + l_q;
  }
  return l_p;
}
