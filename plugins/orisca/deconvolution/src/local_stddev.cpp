// Local standard deviation from exact integer window sums: single-precision integral
// images lose the low bits of the sums on large images, which decides the flat/sharp
// choice wrongly near the threshold.
#include "Deconvolution.h"
#include "deconvolution_alloc.h"

#include <cmath>
#include <cstring>

int Deconvolution_LocalStdDev(const unsigned char* i_img, int i_width, int i_height, int i_radius,
                              float* o_std) {
  if (!i_img || !o_std || i_width <= 0 || i_height <= 0 || i_radius < 1 || i_radius > 64)
    return DECONV_ERR_ARGUMENT;
  const size_t l_w = static_cast<size_t>(i_width);
  // Column sums over the current band of rows; (2r + 1)^2 * 255^2 stays below 2^32 for r <= 64.
  auto l_colSum = deconvolution::allocate<uint32_t>(l_w);
  auto l_colSq = deconvolution::allocate<uint32_t>(l_w);
  if (!l_colSum || !l_colSq) return DECONV_ERR_MEMORY;
  std::memset(o_std, 0, l_w * static_cast<size_t>(i_height) * sizeof(float));

  const int l_span = 2 * i_radius + 1;
  if (i_width < l_span || i_height < l_span) return DECONV_OK;
  const double l_n = double(l_span) * double(l_span);
  std::memset(l_colSum.get(), 0, l_w * sizeof(uint32_t));
  std::memset(l_colSq.get(), 0, l_w * sizeof(uint32_t));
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
    uint32_t l_s1 = 0, l_s2 = 0;
    for (int l_x = 0; l_x < l_span - 1; ++l_x) l_s1 += l_colSum[size_t(l_x)], l_s2 += l_colSq[size_t(l_x)];
    float* l_out = o_std + static_cast<size_t>(l_y) * l_w;
    for (int l_x = i_radius; l_x < i_width - i_radius; ++l_x) {
      l_s1 += l_colSum[size_t(l_x + i_radius)];
      l_s2 += l_colSq[size_t(l_x + i_radius)];
      // n * sum of squares - sum^2 is exact in 64 bits and never negative.
      const int64_t l_num = int64_t(l_span) * l_span * int64_t(l_s2) - int64_t(l_s1) * int64_t(l_s1);
      l_out[l_x] = static_cast<float>(std::sqrt(double(l_num)) / l_n);
      l_s1 -= l_colSum[size_t(l_x - i_radius)];
      l_s2 -= l_colSq[size_t(l_x - i_radius)];
    }
    const unsigned char* l_outRow = i_img + static_cast<size_t>(l_y - i_radius) * l_w;
    for (size_t l_x = 0; l_x < l_w; ++l_x) {
      l_colSum[l_x] -= l_outRow[l_x];
      l_colSq[l_x] -= uint32_t(l_outRow[l_x]) * l_outRow[l_x];
    }
  }
  return DECONV_OK;
}
