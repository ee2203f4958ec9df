// Integer powers of a double by repeated squaring.
#include "CrossDetection.h"

double CrossDetection_PowerUnsigned(double i_x, unsigned int i_n) {
  double l_result = 1.0;
  for (double l_square = i_x; i_n != 0; i_n >>= 1, l_square *= l_square)
    if (i_n & 1u) l_result *= l_square;
  return l_result;
}

double CrossDetection_Power(double i_x, int i_n) {
  // The magnitude in unsigned arithmetic, so that INT_MIN has one.
  const unsigned int l_n = i_n < 0 ? 0u - (unsigned int)i_n : (unsigned int)i_n;
  const double l_p = CrossDetection_PowerUnsigned(i_x, l_n);
  return i_n < 0 ? 1.0 / l_p : l_p;
}
