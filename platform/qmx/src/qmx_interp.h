// Point sampling of an 8-bit image for the geometric transforms: nearest, linear, and IPP's
// cubic (the cubic polynomial through the four neighbours on each axis, nodes -1, 0, 1, 2).
// Taps are clamped to the source region, so a point on the last column never reads past it.
#pragma once

#include <math.h>

#include "qmx_check.h"
#include "qmx_types.h"

namespace qmx {

// A source region clipped to its image, with the bounds of the points that may be sampled.
struct Source {
  const Ipp8u* m_data;
  int m_step;
  int m_x0, m_y0, m_x1, m_y1;  // inclusive pixel bounds
  float m_fx0, m_fy0, m_fx1, m_fy1;

  bool Contains(float i_x, float i_y) const {
    return i_x >= m_fx0 && i_x <= m_fx1 && i_y >= m_fy0 && i_y <= m_fy1;
  }
  bool ContainsD(double i_x, double i_y) const {
    return i_x >= m_x0 && i_x <= m_x1 && i_y >= m_y0 && i_y <= m_y1;
  }
};

// Clips srcROI to the image; false when nothing remains.
inline bool MakeSource(const Ipp8u* i_data, IppiSize i_size, int i_step, IppiRect i_roi,
                       Source* o_src) {
  const long long l_x0 = i_roi.x > 0 ? i_roi.x : 0;
  const long long l_y0 = i_roi.y > 0 ? i_roi.y : 0;
  long long l_x1 = (long long)i_roi.x + i_roi.width - 1;
  long long l_y1 = (long long)i_roi.y + i_roi.height - 1;
  if (l_x1 > i_size.width - 1) l_x1 = i_size.width - 1;
  if (l_y1 > i_size.height - 1) l_y1 = i_size.height - 1;
  if (l_x1 < l_x0 || l_y1 < l_y0) return false;
  *o_src = Source{i_data,    i_step,      (int)l_x0,   (int)l_y0,   (int)l_x1,
                  (int)l_y1, (float)l_x0, (float)l_y0, (float)l_x1, (float)l_y1};
  return true;
}

inline int Clamp(int i_v, int i_lo, int i_hi) {
  return i_v < i_lo ? i_lo : (i_v > i_hi ? i_hi : i_v);
}

inline void CubicWeights(float i_t, float o_w[4]) {
  const float l_tp1 = i_t + 1.0f, l_tm1 = i_t - 1.0f, l_tm2 = i_t - 2.0f;
  o_w[0] = -(i_t * l_tm1 * l_tm2) * (1.0f / 6.0f);
  o_w[1] = (l_tp1 * l_tm1 * l_tm2) * 0.5f;
  o_w[2] = -(l_tp1 * i_t * l_tm2) * 0.5f;
  o_w[3] = (l_tp1 * i_t * l_tm1) * (1.0f / 6.0f);
}

// The source point must satisfy Contains (so it is not negative and truncation is floor).
inline float SampleCubic(const Source& i_s, float i_x, float i_y) {
  const int l_ix = (int)i_x, l_iy = (int)i_y;
  float l_wx[4], l_wy[4];
  CubicWeights(i_x - (float)l_ix, l_wx);
  CubicWeights(i_y - (float)l_iy, l_wy);
  float l_sum = 0.0f;
  if (l_ix - 1 >= i_s.m_x0 && l_ix + 2 <= i_s.m_x1 && l_iy - 1 >= i_s.m_y0 &&
      l_iy + 2 <= i_s.m_y1) {
    const Ipp8u* l_p = Row(i_s.m_data, i_s.m_step, l_iy - 1) + (l_ix - 1);
    for (int l_k = 0; l_k < 4; ++l_k, l_p += i_s.m_step) {
      const float l_r = l_wx[0] * l_p[0] + l_wx[1] * l_p[1] + l_wx[2] * l_p[2] + l_wx[3] * l_p[3];
      l_sum += l_wy[l_k] * l_r;
    }
    return l_sum;
  }
  int l_cols[4];
  for (int l_j = 0; l_j < 4; ++l_j) l_cols[l_j] = Clamp(l_ix - 1 + l_j, i_s.m_x0, i_s.m_x1);
  for (int l_k = 0; l_k < 4; ++l_k) {
    const Ipp8u* l_p = Row(i_s.m_data, i_s.m_step, Clamp(l_iy - 1 + l_k, i_s.m_y0, i_s.m_y1));
    const float l_r = l_wx[0] * l_p[l_cols[0]] + l_wx[1] * l_p[l_cols[1]] +
                      l_wx[2] * l_p[l_cols[2]] + l_wx[3] * l_p[l_cols[3]];
    l_sum += l_wy[l_k] * l_r;
  }
  return l_sum;
}

inline float SampleLinear(const Source& i_s, float i_x, float i_y) {
  const int l_ix = (int)i_x, l_iy = (int)i_y;
  const float l_tx = i_x - (float)l_ix, l_ty = i_y - (float)l_iy;
  const int l_x1 = l_ix + 1 > i_s.m_x1 ? i_s.m_x1 : l_ix + 1;
  const int l_y1 = l_iy + 1 > i_s.m_y1 ? i_s.m_y1 : l_iy + 1;
  const Ipp8u* l_r0 = Row(i_s.m_data, i_s.m_step, l_iy);
  const Ipp8u* l_r1 = Row(i_s.m_data, i_s.m_step, l_y1);
  const float l_top = l_r0[l_ix] + l_tx * (float)(l_r0[l_x1] - l_r0[l_ix]);
  const float l_bottom = l_r1[l_ix] + l_tx * (float)(l_r1[l_x1] - l_r1[l_ix]);
  return l_top + l_ty * (l_bottom - l_top);
}

inline float SampleNearest(const Source& i_s, float i_x, float i_y) {
  const int l_ix = Clamp((int)(i_x + 0.5f), i_s.m_x0, i_s.m_x1);
  const int l_iy = Clamp((int)(i_y + 0.5f), i_s.m_y0, i_s.m_y1);
  return Row(i_s.m_data, i_s.m_step, l_iy)[l_ix];
}

inline bool ValidInterpolation(int i_mode) {
  return i_mode == IPPI_INTER_NN || i_mode == IPPI_INTER_LINEAR || i_mode == IPPI_INTER_CUBIC;
}

inline float Sample(const Source& i_s, float i_x, float i_y, int i_mode) {
  if (i_mode == IPPI_INTER_CUBIC) return SampleCubic(i_s, i_x, i_y);
  if (i_mode == IPPI_INTER_LINEAR) return SampleLinear(i_s, i_x, i_y);
  return SampleNearest(i_s, i_x, i_y);
}

}  // namespace qmx
