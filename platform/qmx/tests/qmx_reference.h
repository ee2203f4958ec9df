// Test images and brute-force double-precision references of the primitives.
#pragma once

#include <math.h>

#include <cstdint>
#include <random>
#include <vector>

#include "qmx.h"

namespace qmx_test {

// An 8-bit image with a padded step, so that every test also checks the step handling.
struct Image {
  int m_w = 0, m_h = 0, m_step = 0;
  std::vector<Ipp8u> m_px;
  Image() = default;
  Image(int i_w, int i_h, int i_pad = 3, Ipp8u i_fill = 0)
      : m_w(i_w), m_h(i_h), m_step(i_w + i_pad), m_px((size_t)(i_w + i_pad) * i_h, i_fill) {}
  Ipp8u& at(int i_x, int i_y) { return m_px[(size_t)i_y * m_step + i_x]; }
  Ipp8u at(int i_x, int i_y) const { return m_px[(size_t)i_y * m_step + i_x]; }
  Ipp8u* data() { return m_px.data(); }
  const Ipp8u* data() const { return m_px.data(); }
  IppiSize size() const { return {m_w, m_h}; }
};

inline Image RandomImage(int i_w, int i_h, unsigned i_seed, int i_lo = 0, int i_hi = 255) {
  Image l_img(i_w, i_h);
  std::mt19937 l_rng(i_seed);
  std::uniform_int_distribution<int> l_d(i_lo, i_hi);
  for (int l_y = 0; l_y < i_h; ++l_y)
    for (int l_x = 0; l_x < i_w; ++l_x) l_img.at(l_x, l_y) = (Ipp8u)l_d(l_rng);
  return l_img;
}

inline int ClampI(int i_v, int i_lo, int i_hi) {
  return i_v < i_lo ? i_lo : (i_v > i_hi ? i_hi : i_v);
}

// The cubic through the four nodes -1, 0, 1, 2 evaluated at t, by Lagrange's formula.
inline double LagrangeWeight(int i_k, double i_t) {
  const double l_nodes[4] = {-1, 0, 1, 2};
  double l_w = 1.0;
  for (int l_j = 0; l_j < 4; ++l_j)
    if (l_j != i_k) l_w *= (i_t - l_nodes[l_j]) / (l_nodes[i_k] - l_nodes[l_j]);
  return l_w;
}

// Cubic sample of the region [x0, x1] x [y0, y1] with taps clamped to it.
inline double CubicAt(const Image& i_img, double i_x, double i_y, int i_x0, int i_y0, int i_x1,
                      int i_y1) {
  const int l_ix = (int)floor(i_x), l_iy = (int)floor(i_y);
  double l_sum = 0.0;
  for (int l_k = 0; l_k < 4; ++l_k)
    for (int l_j = 0; l_j < 4; ++l_j)
      l_sum += LagrangeWeight(l_k, i_y - l_iy) * LagrangeWeight(l_j, i_x - l_ix) *
               i_img.at(ClampI(l_ix - 1 + l_j, i_x0, i_x1), ClampI(l_iy - 1 + l_k, i_y0, i_y1));
  return l_sum;
}

inline double LinearAt(const Image& i_img, double i_x, double i_y, int i_x1, int i_y1) {
  const int l_ix = (int)floor(i_x), l_iy = (int)floor(i_y);
  const double l_tx = i_x - l_ix, l_ty = i_y - l_iy;
  auto l_p = [&](int i_dx, int i_dy) {
    return (double)i_img.at(ClampI(l_ix + i_dx, 0, i_x1), ClampI(l_iy + i_dy, 0, i_y1));
  };
  return (1 - l_ty) * ((1 - l_tx) * l_p(0, 0) + l_tx * l_p(1, 0)) +
         l_ty * ((1 - l_tx) * l_p(0, 1) + l_tx * l_p(1, 1));
}

inline int Saturated(double i_v) { return ClampI((int)lround(i_v), 0, 255); }

}  // namespace qmx_test
