// Inner pixels: the 5 x 5 sharpening kernel, or a Gaussian in flat areas.
//
// The sums are taken in single precision: every weight, product and partial sum is an
// integer below 2^24, so they are exact and equal to the integer sums, and the loops
// vectorise. Both kernels are symmetric top to bottom, so each applies its rows of
// weights to the sums of the rows at -2 and +2 (A), at -1 and +1 (B) and the centre row (C).
#include "GlobalUniformity.h"
#include "deconvolution_filter.h"

#include <cstddef>

namespace deconvolution {

namespace {

struct Kernel {
  float m_a[5];
  float m_b[5];
  float m_c[5];
};

// Weights add up to 16384.
constexpr Kernel k_sharpen = {{-1, 28, -19, 28, -1}, {6, -76, -1752, -76, 6}, {-1, -396, 20892, -396, -1}};

struct Smoothing {
  Kernel m_kernel;
  float m_total;
};

Smoothing buildSmoothing() {
  int l_w[25];
  Smoothing l_s{};
  l_s.m_total = static_cast<float>(GlobalUniformity_GaussianWeights(5, 5 * 0.125, l_w));
  for (int l_j = 0; l_j < 5; ++l_j) {
    l_s.m_kernel.m_a[l_j] = static_cast<float>(l_w[l_j]);
    l_s.m_kernel.m_b[l_j] = static_cast<float>(l_w[5 + l_j]);
    l_s.m_kernel.m_c[l_j] = static_cast<float>(l_w[10 + l_j]);
  }
  return l_s;
}

// Written out so that the pixel loop around it vectorises.
inline float weigh(const Kernel& i_k, const float* i_a, const float* i_b, const float* i_c) {
  return i_k.m_a[0] * i_a[0] + i_k.m_a[1] * i_a[1] + i_k.m_a[2] * i_a[2] + i_k.m_a[3] * i_a[3] +
         i_k.m_a[4] * i_a[4] + i_k.m_b[0] * i_b[0] + i_k.m_b[1] * i_b[1] + i_k.m_b[2] * i_b[2] +
         i_k.m_b[3] * i_b[3] + i_k.m_b[4] * i_b[4] + i_k.m_c[0] * i_c[0] + i_k.m_c[1] * i_c[1] +
         i_k.m_c[2] * i_c[2] + i_k.m_c[3] * i_c[3] + i_k.m_c[4] * i_c[4];
}

inline float clampLevel(float i_v) {
  const float l_low = i_v < 0.0f ? 0.0f : i_v;
  return l_low > 255.0f ? 255.0f : l_low;
}

// Vertical pair sums of one output row: rows -2 and +2, rows -1 and +1, the centre row.
void rowSums(const unsigned char* __restrict i_r0, const unsigned char* __restrict i_r1,
             const unsigned char* __restrict i_r2, const unsigned char* __restrict i_r3,
             const unsigned char* __restrict i_r4, float* __restrict o_a, float* __restrict o_b,
             float* __restrict o_c, size_t i_count) {
  for (size_t l_x = 0; l_x < i_count; ++l_x) {
    o_a[l_x] = static_cast<float>(i_r0[l_x] + i_r4[l_x]);
    o_b[l_x] = static_cast<float>(i_r1[l_x] + i_r3[l_x]);
    o_c[l_x] = static_cast<float>(i_r2[l_x]);
  }
}

void kernelSums(const float* __restrict i_a, const float* __restrict i_b, const float* __restrict i_c,
                const Kernel& i_sharpen, const Kernel& i_smooth, float* __restrict o_sharp,
                float* __restrict o_smooth, size_t i_count) {
  for (size_t l_x = 2; l_x < i_count - 2; ++l_x) {
    o_sharp[l_x] = weigh(i_sharpen, i_a + l_x - 2, i_b + l_x - 2, i_c + l_x - 2);
    o_smooth[l_x] = weigh(i_smooth, i_a + l_x - 2, i_b + l_x - 2, i_c + l_x - 2);
  }
}

// Flat: weighted mean, truncated (the float quotient of these integers truncates exactly);
// sharp: (8192 + sum) / 16384, a power of two, truncated; both clamped. Values outside
// the window keep their source value.
void selectRow(const unsigned char* __restrict i_src, const float* __restrict i_std,
               const float* __restrict i_sharp, const float* __restrict i_smooth, float i_total,
               ValueWindow i_window, unsigned char* __restrict o_out, size_t i_count) {
  for (size_t l_x = 2; l_x < i_count - 2; ++l_x) {
    const int l_v = i_src[l_x];
    const float l_flatValue = i_smooth[l_x] / i_total;
    const float l_sharpValue = (i_sharp[l_x] + 8192.0f) * (1.0f / 16384.0f);
    const float l_value = i_std[l_x] < k_flatThreshold ? l_flatValue : l_sharpValue;
    const int l_filtered = static_cast<int>(clampLevel(l_value));
    const bool l_takesPart = (l_v >= i_window.m_low) & (l_v <= i_window.m_high);
    o_out[l_x] = static_cast<unsigned char>(l_takesPart ? l_filtered : l_v);
  }
}

}  // namespace

size_t innerWorkFloats(int i_width) { return 5 * static_cast<size_t>(i_width); }

void filterInner(const unsigned char* i_src, const float* i_std, unsigned char* io_dst,
                 int i_width, int i_height, ValueWindow i_window, float* io_work) {
  static const Smoothing s_smooth = buildSmoothing();
  const size_t l_w = static_cast<size_t>(i_width);
  float* l_a = io_work;
  float* l_b = l_a + l_w;
  float* l_c = l_b + l_w;
  float* l_sharp = l_c + l_w;
  float* l_smooth = l_sharp + l_w;
  for (int l_y = 2; l_y < i_height - 2; ++l_y) {
    const unsigned char* l_r0 = i_src + static_cast<size_t>(l_y - 2) * l_w;
    rowSums(l_r0, l_r0 + l_w, l_r0 + 2 * l_w, l_r0 + 3 * l_w, l_r0 + 4 * l_w, l_a, l_b, l_c, l_w);
    kernelSums(l_a, l_b, l_c, k_sharpen, s_smooth.m_kernel, l_sharp, l_smooth, l_w);
    selectRow(l_r0 + 2 * l_w, i_std + static_cast<size_t>(l_y) * l_w, l_sharp, l_smooth,
              s_smooth.m_total, i_window, io_dst + static_cast<size_t>(l_y) * l_w, l_w);
  }
}

}  // namespace deconvolution
