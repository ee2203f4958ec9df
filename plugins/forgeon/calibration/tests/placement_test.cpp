#include "DeviceCalibration.h"

#include <gtest/gtest.h>

namespace {

// Unit scale plus a translation: the output rectangle (0, 0, w, h) maps to [tx, tx + w] x
// [ty, ty + h]; the border box then runs from tx (one less when negative) to tx + w + 1.
GeometryModel Shifted(double i_tx, double i_ty) {
  GeometryModel l_m{};
  const double l_h[9] = {1, 0, i_tx, 0, 1, i_ty, 0, 0, 1};
  for (int l_i = 0; l_i < 9; ++l_i) l_m.H[l_i] = l_h[l_i];
  l_m.rawWidth = l_m.rawHeight = 1000;
  return l_m;
}

TEST(DevicePlacement, ResultsAndOffsetsByWhereTheOutputAreaMaps) {
  struct Case {
    const char* what;
    double tx, ty;
    unsigned w, h;
    int result, offsetX, offsetY;
  } l_cases[] = {
      {"inside", 10, 10, 500, 500, CALIBRATION_MODEL_INSIDE, 0, 0},
      {"maxX = W", 499, 10, 500, 500, CALIBRATION_MODEL_SHIFTED, -1, 0},
      {"left by 50", -49, 10, 500, 500, CALIBRATION_MODEL_SHIFTED, 50, 0},
      {"wider than raw, centred", -30, 0, 1100, 500, CALIBRATION_MODEL_SHIFTED, -20, 0},
      {"minX = -210", -209, 10, 500, 500, CALIBRATION_MODEL_ERR_OUTSIDE, 0, 0},
      {"maxY = H + 200", 10, 699, 500, 500, CALIBRATION_MODEL_ERR_OUTSIDE, 0, 0},
      {"spanY = H", 10, 0, 500, 999, CALIBRATION_MODEL_SLIGHTLY_HIGH, 0, -1},
      {"spanY = H + 3", 10, 0, 500, 1002, CALIBRATION_MODEL_SLIGHTLY_HIGH, 0, 500 - 1003 / 2},
      {"spanY = H + 4", 10, 0, 500, 1003, CALIBRATION_MODEL_ERR_TOO_HIGH, 0, 500 - 1004 / 2},
  };
  for (const Case& l_c : l_cases) {
    GeometryModel l_m = Shifted(l_c.tx, l_c.ty);
    EXPECT_EQ(Calibration_PlaceOutputArea(&l_m, 1000, 1000, l_c.w, l_c.h), l_c.result) << l_c.what;
    EXPECT_EQ(l_m.offsetX, l_c.offsetX) << l_c.what;
    EXPECT_EQ(l_m.offsetY, l_c.offsetY) << l_c.what;
  }
}

}  // namespace
