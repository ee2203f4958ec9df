/*
 * Works on row-major 3 x 3 matrices: the determinant is expanded along the first row, and the
 * inverse is the transposed cofactor matrix divided by that determinant.
 */
#include <math.h>

#include "CalibrationFit.h"

double Calibration_Determinant(const double i_m[9]) {
  return i_m[0] * (i_m[4] * i_m[8] - i_m[5] * i_m[7]) -
         i_m[1] * (i_m[3] * i_m[8] - i_m[5] * i_m[6]) +
         i_m[2] * (i_m[3] * i_m[7] - i_m[4] * i_m[6]);
}

int Calibration_Invert3x3(const double i_m[9], double o_inverse[9]) {
  const double l_det = Calibration_Determinant(i_m);
  // Returns before o_inverse is touched, also when the entries lead to NaN or infinity.
  if (l_det == 0.0 || !isfinite(l_det)) return CALIBRATION_FIT_FAILED;
  // All cofactors are computed before the first write, so i_m and o_inverse may be the same array.
  const double l_adj[9] = {i_m[4] * i_m[8] - i_m[5] * i_m[7], i_m[2] * i_m[7] - i_m[1] * i_m[8],
                           i_m[1] * i_m[5] - i_m[2] * i_m[4], i_m[5] * i_m[6] - i_m[3] * i_m[8],
                           i_m[0] * i_m[8] - i_m[2] * i_m[6], i_m[2] * i_m[3] - i_m[0] * i_m[5],
                           i_m[3] * i_m[7] - i_m[4] * i_m[6], i_m[1] * i_m[6] - i_m[0] * i_m[7],
                           i_m[0] * i_m[4] - i_m[1] * i_m[3]};
  for (int l_i = 0; l_i < 9; ++l_i) o_inverse[l_i] = l_adj[l_i] / l_det;
  return CALIBRATION_FIT_OK;
}
