// Local standard deviation from exact integer window sums: single-precision integral
// images lose the low bits of the sums on large images, which decides the flat/sharp
// choice wrongly near the threshold.
#include "Deconvolution.h"
#include "deconvolution_alloc.h"

#include <cmath>
#include <cstring>

int Deconvolution_LocalStdDev(const unsigned char* i_img, int i_width, int i_height, int i_radius,
                              float* o_std) {
  if (!i_img || !o_std || i_width <= 0 || i_height <= 0 || i_radius < 1 || i_radius > 6)
    return DECONV_ERR_ARGUMENT;
  const size_t l_w = static_cast<size_t>(i_width);
  // Column sums over the current band of rows, and their running sums along the row. The
  // running sums may wrap modulo 2^32; only their differences, the window sums, are used.
  // With r <= 6, n * sum of squares and sum^2 stay below (2r + 1)^4 * 255^2 < 2^31.
  auto l_buf = deconvolution::allocate<uint32_t>(4 * (uint64_t(l_w) + 1));
  if (!l_buf) return DECONV_ERR_MEMORY;
  uint32_t* l_colSum = l_buf.get();
  uint32_t* l_colSq = l_colSum + l_w;
  uint32_t* l_pre = l_colSq + l_w;  // l_w + 1 prefixes of l_colSum
  uint32_t* l_preSq = l_pre + l_w + 1;
  std::memset(o_std, 0, l_w * static_cast<size_t>(i_height) * sizeof(float));

  const int l_span = 2 * i_radius + 1;
  if (i_width < l_span || i_height < l_span) return DECONV_OK;
  const int32_t l_n = l_span * l_span;
  const float l_nf = static_cast<float>(l_n);
  std::memset(l_colSum, 0, 2 * l_w * sizeof(uint32_t));
  for (int l_y = 0; l_y < l_span - 1; ++l_y) {
    const unsigned char* l_row = i_img + static_cast<size_t>(l_y) * l_w;
    for (size_t l_x = 0; l_x < l_w; ++l_x) {
      l_colSum[l_x] += l_row[l_x];
      l_colSq[l_x] += uint32_t(l_row[l_x]) * l_row[l_x];
    }
  }
  for (int l_y = i_radius; l_y < i_height - i_radius; ++l_y) {
    const unsigned char* l_in = i_img + static_cast<size_t>(l_y + i_radius) * l_w;
    for (size_t l_x = 0; l_x < l_w; ++l_x) {
      l_colSum[l_x] += l_in[l_x];
      l_colSq[l_x] += uint32_t(l_in[l_x]) * l_in[l_x];
    }
    l_pre[0] = l_preSq[0] = 0;
    for (size_t l_x = 0; l_x < l_w; ++l_x) {
      l_pre[l_x + 1] = l_pre[l_x] + l_colSum[l_x];
      l_preSq[l_x + 1] = l_preSq[l_x] + l_colSq[l_x];
    }
    float* l_out = o_std + static_cast<size_t>(l_y) * l_w;
    const size_t l_end = l_w - static_cast<size_t>(i_radius);
    for (size_t l_x = static_cast<size_t>(i_radius); l_x < l_end; ++l_x) {
      // n^2 variance = n * sum of squares - sum^2, exact and never negative; a flat window
      // gives exactly 0 however bright it is.
      const int32_t l_s1 = static_cast<int32_t>(l_pre[l_x + i_radius + 1] - l_pre[l_x - i_radius]);
      const int32_t l_s2 =
          static_cast<int32_t>(l_preSq[l_x + i_radius + 1] - l_preSq[l_x - i_radius]);
      l_out[l_x] = std::sqrt(static_cast<float>(l_n * l_s2 - l_s1 * l_s1)) / l_nf;
    }
    const unsigned char* l_outRow = i_img + static_cast<size_t>(l_y - i_radius) * l_w;
    for (size_t l_x = 0; l_x < l_w; ++l_x) {
      l_colSum[l_x] -= l_outRow[l_x];
      l_colSq[l_x] -= uint32_t(l_outRow[l_x]) * l_outRow[l_x];
    }
  }
  return DECONV_OK;
}
