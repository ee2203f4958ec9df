// Bilinear sampling of the black image on a lattice symmetric about the image centre.
#include "BlackImageReduce.h"

#include <cmath>
#include <cstddef>

namespace {

// Number of lattice intervals: the lattice spans c steps about the centre.
int intervals(int i_count, float i_step, int i_extent) {
  // A grid of ceil(extent / step) points always reaches the extent, so it gets i_count - 1
  // intervals, and its first and last points lie equally far from the centre. Equality counts as
  // reaching: 10 * 32 on 320 pixels gives 9.
  return (static_cast<float>(i_count) * i_step < static_cast<float>(i_extent)) ? i_count
                                                                               : i_count - 1;
}

unsigned char clampByte(int i_v) {
  return static_cast<unsigned char>(i_v < 0 ? 0 : (i_v > 255 ? 255 : i_v));
}

}  // namespace

int BlackImage_Resample(const unsigned char* i_src, unsigned char* o_dst, int i_srcWidth,
                        int i_srcHeight, int i_stepX, int i_stepY, int i_dstWidth, int i_dstHeight,
                        int i_divX, int i_divY, int i_fill) {
  if (!i_src || !o_dst || i_srcWidth <= 0 || i_srcHeight <= 0 || i_dstWidth <= 0 ||
      i_dstHeight <= 0 || i_divX <= 0 || i_divY <= 0 || i_stepX <= 0 || i_stepY <= 0)
    return BLACKIMAGE_ERR_ARGUMENT;

  const float l_stepX = static_cast<float>(i_stepX) / static_cast<float>(i_divX);
  const float l_stepY = static_cast<float>(i_stepY) / static_cast<float>(i_divY);
  const int l_c = intervals(i_dstWidth, l_stepX, i_srcWidth);
  const int l_r = intervals(i_dstHeight, l_stepY, i_srcHeight);
  // Half the lattice is taken off the centre. For width 320, step 32 and 10 columns this is 160 -
  // 144 = 16, and the last column falls on 304.
  const float l_x0 =
      static_cast<float>(i_srcWidth) / 2.0f - l_stepX * static_cast<float>(l_c) / 2.0f;
  const float l_y0 =
      static_cast<float>(i_srcHeight) / 2.0f - l_stepY * static_cast<float>(l_r) / 2.0f;
  const unsigned char l_fill = clampByte(i_fill);
  const size_t l_srcStride = static_cast<size_t>(i_srcWidth);

  for (int l_i = 0; l_i < i_dstHeight; ++l_i) {
    unsigned char* l_out = o_dst + static_cast<size_t>(l_i) * static_cast<size_t>(i_dstWidth);
    const float l_y = l_y0 + l_stepY * static_cast<float>(l_i);
    const float l_vf = std::floor(l_y);
    // The row below is read too, so height - 2 is the last usable one. An image one pixel high
    // therefore gives nothing but fill.
    if (l_vf < 0.0f || l_vf > static_cast<float>(i_srcHeight - 2)) {
      for (int l_j = 0; l_j < i_dstWidth; ++l_j) l_out[l_j] = l_fill;
      continue;
    }
    const int l_v = static_cast<int>(l_vf);
    const float l_fy = l_y - l_vf;
    const unsigned char* l_row0 = i_src + static_cast<size_t>(l_v) * l_srcStride;
    const unsigned char* l_row1 = l_row0 + l_srcStride;
    for (int l_j = 0; l_j < i_dstWidth; ++l_j) {
      // Computed from the index rather than by repeated adding, so rounding errors do not build up
      // along the row.
      const float l_x = l_x0 + l_stepX * static_cast<float>(l_j);
      const float l_uf = std::floor(l_x);
      // With width 290, step 32 and 10 columns the points run from 1 to 289. The last would need
      // pixel 290, so it gets the fill value.
      if (l_uf < 0.0f || l_uf > static_cast<float>(i_srcWidth - 2)) {
        l_out[l_j] = l_fill;
        continue;
      }
      const int l_u = static_cast<int>(l_uf);
      const float l_fx = l_x - l_uf;
      const float l_p00 = l_row0[l_u], l_p10 = l_row0[l_u + 1];
      const float l_p01 = l_row1[l_u], l_p11 = l_row1[l_u + 1];
      // Each pixel is weighted by its nearness to the point. A point on a whole coordinate, such
      // as 16.0, takes that pixel's value unmixed.
      const float l_mix = l_fy * (l_fx * l_p11 + (1.0f - l_fx) * l_p01) +
                          (1.0f - l_fy) * (l_fx * l_p10 + (1.0f - l_fx) * l_p00);
      // Adding 0.5 before the cast rounds to the nearest integer, so 12.5 becomes 13.
      l_out[l_j] = clampByte(static_cast<int>(l_mix + 0.5));
    }
  }
  return BLACKIMAGE_OK;
}
