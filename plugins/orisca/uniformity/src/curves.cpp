/*
 * Builds 256-entry lookup tables that turn an 8-bit value into an output value. buildToneCurve
 * computes a fixed three-piece curve, and buildOutputMap copies it, so the curve must be built
 * first for that type; otherwise it fills a linear stretch or the identity.
 */
#include "GlobalUniformity.h"
#include "uniformity_curves.h"

namespace uniformity {

namespace {
unsigned char truncateToByte(double i_v) {
  const int l_v = static_cast<int>(i_v);
  return static_cast<unsigned char>(l_v < 0 ? 0 : (l_v > 255 ? 255 : l_v));
}
}  // namespace

void buildToneCurve(unsigned char* o_curve) {
  for (int l_i = 0; l_i < 256; ++l_i) {
    const double l_x = l_i;
    double l_v;
    if (l_i <= 100)
      l_v = l_x * l_x * 0.008444444444444449;
    else if (l_i <= 200)
      l_v = l_x * 1.555555555555554 - 71.11111111111092;
    else
      l_v = l_x * 2.5289256198347108 - l_x * l_x * 0.0049586776859504135 - 67.43801652892569;
    o_curve[l_i] = truncateToByte(l_v);
  }
}

void buildOutputMap(int i_type, const unsigned char* i_toneCurve, unsigned char* o_map) {
  for (int l_v = 0; l_v < 256; ++l_v) {
    // The ramp meets both clamps: 10 gives 0, 240 gives 255, and 125 gives 115 * 255 / 230 = 127.
    if (i_type == GU_OUTPUT_STRETCH)
      o_map[l_v] =
          static_cast<unsigned char>(l_v < 10 ? 0 : (l_v > 240 ? 255 : (l_v - 10) * 255 / 230));
    else if (i_type == GU_OUTPUT_TONE_CURVE)
      o_map[l_v] = i_toneCurve[l_v];
    else
      o_map[l_v] = static_cast<unsigned char>(l_v);
  }
}

}  // namespace uniformity
