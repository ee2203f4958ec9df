// Inner pixels: the 5 x 5 sharpening kernel, or a Gaussian in flat areas.
#include "GlobalUniformity.h"
#include "deconvolution_filter.h"

#include <cstddef>
#include <cstdint>

namespace deconvolution {

namespace {

// Both kernels are symmetric top to bottom, so each is applied to the sums of the rows
// at -2 and +2 (A), at -1 and +1 (B) and the centre row (C): per row of weights.
struct Kernel {
  int32_t m_a[5];
  int32_t m_b[5];
  int32_t m_c[5];
};

// Weights add up to 16384.
constexpr Kernel k_sharpen = {{-1, 28, -19, 28, -1}, {6, -76, -1752, -76, 6}, {-1, -396, 20892, -396, -1}};

// Exact n / d for 0 <= n < 2^22 by multiplying with a rounded-up reciprocal.
struct Divisor {
  uint64_t m_mul;
  explicit Divisor(uint32_t i_d) : m_mul(((uint64_t(1) << 38) + i_d - 1) / i_d) {}
  uint32_t divide(uint32_t i_n) const { return static_cast<uint32_t>((uint64_t(i_n) * m_mul) >> 38); }
};

struct Smoothing {
  Kernel m_kernel;
  uint32_t m_total;
};

Smoothing buildSmoothing() {
  int l_w[25];
  Smoothing l_s{};
  l_s.m_total = static_cast<uint32_t>(GlobalUniformity_GaussianWeights(5, 5 * 0.125, l_w));
  for (int l_j = 0; l_j < 5; ++l_j) {
    l_s.m_kernel.m_a[l_j] = l_w[l_j];
    l_s.m_kernel.m_b[l_j] = l_w[5 + l_j];
    l_s.m_kernel.m_c[l_j] = l_w[10 + l_j];
  }
  return l_s;
}

inline int32_t weigh(const Kernel& i_k, const int32_t* i_a, const int32_t* i_b, const int32_t* i_c) {
  int32_t l_sum = 0;
  for (int l_j = 0; l_j < 5; ++l_j) l_sum += i_k.m_a[l_j] * i_a[l_j] + i_k.m_b[l_j] * i_b[l_j] + i_k.m_c[l_j] * i_c[l_j];
  return l_sum;
}

inline unsigned char clampByte(int32_t i_v) {
  return static_cast<unsigned char>(i_v < 0 ? 0 : (i_v > 255 ? 255 : i_v));
}

}  // namespace

void filterInner(const unsigned char* i_src, const float* i_std, unsigned char* io_dst,
                 int i_width, int i_height, ValueWindow i_window) {
  static const Smoothing s_smooth = buildSmoothing();
  const Divisor l_div(s_smooth.m_total);
  const size_t l_w = static_cast<size_t>(i_width);
  // Three row sums of the current line, padded so the kernel loop reads them directly.
  int32_t l_rows[3][64];
  for (int l_y = 2; l_y < i_height - 2; ++l_y) {
    const unsigned char* l_r[5];
    for (int l_i = 0; l_i < 5; ++l_i) l_r[l_i] = i_src + static_cast<size_t>(l_y - 2 + l_i) * l_w;
    const float* l_std = i_std + static_cast<size_t>(l_y) * l_w;
    unsigned char* l_out = io_dst + static_cast<size_t>(l_y) * l_w;
    for (int l_x0 = 2; l_x0 < i_width - 2; l_x0 += 60) {
      const int l_x1 = l_x0 + 60 < i_width - 2 ? l_x0 + 60 : i_width - 2;
      // Row sums for columns l_x0 - 2 .. l_x1 + 1.
      for (int l_x = l_x0 - 2; l_x < l_x1 + 2; ++l_x) {
        const int l_k = l_x - (l_x0 - 2);
        l_rows[0][l_k] = int32_t(l_r[0][l_x]) + l_r[4][l_x];
        l_rows[1][l_k] = int32_t(l_r[1][l_x]) + l_r[3][l_x];
        l_rows[2][l_k] = l_r[2][l_x];
      }
      for (int l_x = l_x0; l_x < l_x1; ++l_x) {
        const int l_v = l_r[2][l_x];
        if (l_v < i_window.m_low || l_v > i_window.m_high) continue;
        const int l_k = l_x - l_x0;
        const int32_t* l_a = &l_rows[0][l_k];
        const int32_t* l_b = &l_rows[1][l_k];
        const int32_t* l_c = &l_rows[2][l_k];
        if (l_std[l_x] < k_flatThreshold) {
          l_out[l_x] = clampByte(static_cast<int32_t>(l_div.divide(static_cast<uint32_t>(weigh(s_smooth.m_kernel, l_a, l_b, l_c)))));
        } else {
          const int32_t l_sum = 8192 + weigh(k_sharpen, l_a, l_b, l_c);
          l_out[l_x] = clampByte(l_sum < 0 ? 0 : l_sum / 16384);
        }
      }
    }
  }
}

}  // namespace deconvolution
