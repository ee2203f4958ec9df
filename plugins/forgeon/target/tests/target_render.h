// Test helper: the printed calibration target rendered into a raw image through a known
// output-to-raw homography, as the scanner would see it.
#pragma once

#include <cmath>
#include <vector>

#include "CalibrationFit.h"
#include "CalibrationTarget.h"

namespace forgeon_test {

const unsigned char g_paper = 230;
const unsigned char g_ink = 20;

struct TargetScene {
  int m_rawWidth = 2000;
  int m_rawHeight = 3000;
  unsigned m_outWidth = 1600;
  unsigned m_outHeight = 1500;
  // Output to raw: transposed (x from the output rows, y from the columns) and stretched.
  double m_H[9] = {0.0, 1.3, 25.0, 1.85, 0.0, 20.0, 0.0, 0.0, 1.0};
  int m_crossHalfLength = 16;  // output pixels; arms 3 pixels wide
  // Printed with arms too long for the detection's size filter (the recovery still finds them).
  std::vector<int> m_oversizedCrosses;
  int m_oversizedHalfLength = 25;
  std::vector<int> m_missingCrosses;
};

inline bool Listed(const std::vector<int>& i_list, int i_v) {
  for (int l_v : i_list)
    if (l_v == i_v) return true;
  return false;
}

// Grey level of the print at target point (x, y).
inline unsigned char Print(const TargetScene& i_s, const float i_squares[6],
                           const float i_points[][2], double i_x, double i_y) {
  for (int l_q = 0; l_q < 2; ++l_q) {
    const double l_h = i_squares[3 * l_q + 2] / 2.0;
    if (std::fabs(i_x - i_squares[3 * l_q]) <= l_h &&
        std::fabs(i_y - i_squares[3 * l_q + 1]) <= l_h)
      return g_ink;
  }
  for (int l_p = 0; l_p < CALIBRATION_TARGET_POINTS; ++l_p) {
    const double l_dx = std::fabs(i_x - i_points[l_p][0]), l_dy = std::fabs(i_y - i_points[l_p][1]);
    const double l_half =
        (Listed(i_s.m_oversizedCrosses, l_p) ? i_s.m_oversizedHalfLength : i_s.m_crossHalfLength) +
        0.5;
    if (l_dx > l_half || l_dy > l_half) continue;
    if (l_dx > 1.5 && l_dy > 1.5) continue;
    if (Listed(i_s.m_missingCrosses, l_p)) continue;
    return g_ink;
  }
  return g_paper;
}

// The optics' blur: a 3 x 3 box filter (the border rows and columns stay as they are).
inline std::vector<unsigned char> Blur(const std::vector<unsigned char>& i_img, int i_w, int i_h) {
  std::vector<unsigned char> l_out = i_img;
  for (int l_y = 1; l_y + 1 < i_h; ++l_y)
    for (int l_x = 1; l_x + 1 < i_w; ++l_x) {
      int l_sum = 0;
      for (int l_dy = -1; l_dy <= 1; ++l_dy)
        for (int l_dx = -1; l_dx <= 1; ++l_dx)
          l_sum += i_img[(size_t)(l_y + l_dy) * i_w + l_x + l_dx];
      l_out[(size_t)l_y * i_w + l_x] = (unsigned char)((l_sum + 4) / 9);
    }
  return l_out;
}

inline std::vector<unsigned char> Render(const TargetScene& i_s) {
  Calibration_BuildTargetModel(CALIBRATION_PIXELS_PER_MM);
  float l_squares[6], l_points[CALIBRATION_TARGET_POINTS][2];
  Calibration_GetSquares(l_squares);
  Calibration_GetTargetPoints(l_points);
  double l_inv[9];
  Calibration_Invert3x3(i_s.m_H, l_inv);
  const double l_cu = i_s.m_outWidth / 2, l_cv = i_s.m_outHeight / 2;
  std::vector<unsigned char> l_img((size_t)i_s.m_rawWidth * i_s.m_rawHeight);
  for (int l_y = 0; l_y < i_s.m_rawHeight; ++l_y)
    for (int l_x = 0; l_x < i_s.m_rawWidth; ++l_x) {
      const double l_w = l_inv[6] * l_x + l_inv[7] * l_y + l_inv[8];
      const double l_u = (l_inv[0] * l_x + l_inv[1] * l_y + l_inv[2]) / l_w;
      const double l_v = (l_inv[3] * l_x + l_inv[4] * l_y + l_inv[5]) / l_w;
      l_img[(size_t)l_y * i_s.m_rawWidth + l_x] =
          Print(i_s, l_squares, l_points, l_u - l_cu, l_v - l_cv);
    }
  return Blur(l_img, i_s.m_rawWidth, i_s.m_rawHeight);
}

// Raw position of a target point under the scene's model.
inline void RawOf(const TargetScene& i_s, double i_tx, double i_ty, double* o_x, double* o_y) {
  const double l_u = i_tx + i_s.m_outWidth / 2, l_v = i_ty + i_s.m_outHeight / 2;
  const double* l_h = i_s.m_H;
  const double l_w = l_h[6] * l_u + l_h[7] * l_v + l_h[8];
  *o_x = (l_h[0] * l_u + l_h[1] * l_v + l_h[2]) / l_w;
  *o_y = (l_h[3] * l_u + l_h[4] * l_v + l_h[5]) / l_w;
}

}  // namespace forgeon_test
