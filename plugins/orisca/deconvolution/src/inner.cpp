// Inner pixels: the 5 x 5 sharpening kernel, or a Gaussian in flat areas.
//
// The sums are taken in single precision: every weight, product and partial sum is an
// integer below 2^24, so they are exact and equal to the integer sums, and the loops
// vectorise; being exact, they may be taken in any order. Both kernels are symmetric top to
// bottom and left to right: each applies its rows of weights to the sums of the rows at -2 and
// +2 (A), at -1 and +1 (B) and the centre row (C), column by column (U0, U1, U2 for the weights
// of the columns at +-2, +-1 and 0), and a pixel's sum is then U0 at x -+ 2, U1 at x -+ 1 and U2 at x.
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
constexpr Kernel k_sharpen = {
    {-1, 28, -19, 28, -1}, {6, -76, -1752, -76, 6}, {-1, -396, 20892, -396, -1}};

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

// The column sums of one kernel: o_u[j][x] = a[j] A[x] + b[j] B[x] + c[j] C[x], j = 0 (columns
// +-2), 1 (+-1), 2 (the centre column).
void columnSums(const float* __restrict i_a, const float* __restrict i_b,
                const float* __restrict i_c, const Kernel& i_k, float* __restrict o_u0,
                float* __restrict o_u1, float* __restrict o_u2, size_t i_count) {
  for (size_t l_x = 0; l_x < i_count; ++l_x) {
    o_u0[l_x] = i_k.m_a[0] * i_a[l_x] + i_k.m_b[0] * i_b[l_x] + i_k.m_c[0] * i_c[l_x];
    o_u1[l_x] = i_k.m_a[1] * i_a[l_x] + i_k.m_b[1] * i_b[l_x] + i_k.m_c[1] * i_c[l_x];
    o_u2[l_x] = i_k.m_a[2] * i_a[l_x] + i_k.m_b[2] * i_b[l_x] + i_k.m_c[2] * i_c[l_x];
  }
}

void pixelSums(const float* __restrict i_u0, const float* __restrict i_u1,
               const float* __restrict i_u2, float* __restrict o_sum, size_t i_count) {
  for (size_t l_x = 2; l_x < i_count - 2; ++l_x)
    o_sum[l_x] = i_u0[l_x - 2] + i_u0[l_x + 2] + i_u1[l_x - 1] + i_u1[l_x + 1] + i_u2[l_x];
}

// Flat: weighted mean, truncated (the float quotient of these integers truncates exactly);
// sharp: (8192 + sum) / 16384, a power of two, truncated; both clamped. Values outside
// the window keep their source value.
void selectRow(const unsigned char* __restrict i_src, const uint8_t* __restrict i_flat,
               const float* __restrict i_sharp, const float* __restrict i_smooth, float i_total,
               ValueWindow i_window, unsigned char* __restrict o_out, size_t i_count) {
  for (size_t l_x = 2; l_x < i_count - 2; ++l_x) {
    const int l_v = i_src[l_x];
    const float l_flatValue = i_smooth[l_x] / i_total;
    const float l_sharpValue = (i_sharp[l_x] + 8192.0f) * (1.0f / 16384.0f);
    const float l_value = i_flat[l_x] ? l_flatValue : l_sharpValue;
    const int l_filtered = static_cast<int>(clampLevel(l_value));
    const bool l_takesPart = (l_v >= i_window.m_low) & (l_v <= i_window.m_high);
    o_out[l_x] = static_cast<unsigned char>(l_takesPart ? l_filtered : l_v);
  }
}

}  // namespace

// Columns are taken in chunks that keep the working rows in the first-level cache; each chunk
// reads two columns beyond each side of the pixels it makes.
constexpr size_t k_chunk = 256;

size_t innerWorkFloats(int) { return 8 * (k_chunk + 4); }

void filterInnerRow(const unsigned char* const i_rows[5], const uint8_t* i_flat,
                    unsigned char* io_out, int i_width, ValueWindow i_window, float* io_work) {
  static const Smoothing s_smooth = buildSmoothing();
  const size_t l_w = static_cast<size_t>(i_width);
  const size_t l_n = k_chunk + 4;
  float* l_a = io_work;
  float* l_b = l_a + l_n;
  float* l_c = l_b + l_n;
  float* l_sharp = l_c + l_n;
  float* l_smooth = l_sharp + l_n;
  float* l_u0 = l_smooth + l_n;
  float* l_u1 = l_u0 + l_n;
  float* l_u2 = l_u1 + l_n;
  // Chunk [s, s + count) makes pixels s + 2 to s + count - 3.
  for (size_t l_s = 0; l_s + 4 < l_w; l_s += k_chunk) {
    const size_t l_count = l_w - l_s < l_n ? l_w - l_s : l_n;
    rowSums(i_rows[0] + l_s, i_rows[1] + l_s, i_rows[2] + l_s, i_rows[3] + l_s, i_rows[4] + l_s,
            l_a, l_b, l_c, l_count);
    columnSums(l_a, l_b, l_c, k_sharpen, l_u0, l_u1, l_u2, l_count);
    pixelSums(l_u0, l_u1, l_u2, l_sharp, l_count);
    columnSums(l_a, l_b, l_c, s_smooth.m_kernel, l_u0, l_u1, l_u2, l_count);
    pixelSums(l_u0, l_u1, l_u2, l_smooth, l_count);
    selectRow(i_rows[2] + l_s, i_flat + l_s, l_sharp, l_smooth, s_smooth.m_total, i_window,
              io_out + l_s, l_count);
  }
}

}  // namespace deconvolution
