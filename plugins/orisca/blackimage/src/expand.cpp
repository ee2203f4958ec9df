// Bilinear expansion in single precision, positions advanced by repeated addition.
#include "BlackImageExpand.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

// The argument may lie outside a byte's range, where a bare cast would wrap, 256 becoming 0.
unsigned char clampByte(int i_v) {
  return static_cast<unsigned char>(i_v < 0 ? 0 : (i_v > 255 ? 255 : i_v));
}

}  // namespace

int BlackImage_Expand(int i_gridWidth, int i_gridHeight, int i_width, int i_height,
                      const unsigned char* i_grid, unsigned char* o_image) {
  if (!i_grid || !o_image || i_gridWidth <= 0 || i_gridHeight <= 0 || i_width <= 0 || i_height <= 0)
    return BLACKIMAGE_ERR_ARGUMENT;

  // Grid steps per output pixel: 50 columns over 1600 pixels give exactly 1 / 32, while 94 rows
  // over 1500 give a step that float only approximates, so the running sums carry rounding.
  const float l_sx = static_cast<float>(i_gridWidth) / static_cast<float>(i_width);
  const float l_sy = static_cast<float>(i_gridHeight) / static_cast<float>(i_height);
  // Last grid index an interpolation may start from; a one-value axis pairs the value with itself.
  const int l_lastCol = i_gridWidth >= 2 ? i_gridWidth - 2 : 0;
  const int l_lastRow = i_gridHeight >= 2 ? i_gridHeight - 2 : 0;
  const int l_colStep = i_gridWidth >= 2 ? 1 : 0;
  const size_t l_rowStep = i_gridHeight >= 2 ? static_cast<size_t>(i_gridWidth) : 0;
  const size_t l_stride = static_cast<size_t>(i_width);

  float l_y = 0.0f;
  // Lives outside both loops so that columns past the last interval can repeat it; x = 0
  // interpolates in each computed row, so no value carries over from the row above.
  int l_g = 0;
  for (int l_row = 0; l_row < i_height; ++l_row, l_y += l_sy) {
    unsigned char* l_out = o_image + static_cast<size_t>(l_row) * l_stride;
    const float l_rf = std::floor(l_y);
    // With 2 grid rows over 32 pixel rows the step is 1 / 16: row 16 reaches y = 1, beyond
    // l_lastRow = 0, and copies row 15.
    if (l_rf < 0.0f || l_rf > static_cast<float>(l_lastRow)) {
      // Row 0 always interpolates (y = 0), so a row above exists here.
      std::memcpy(l_out, l_out - l_stride, l_stride);
      continue;
    }
    const int l_r = static_cast<int>(l_rf);
    const float l_fy = l_y - l_rf;
    const unsigned char* l_top =
        i_grid + static_cast<size_t>(l_r) * static_cast<size_t>(i_gridWidth);
    const unsigned char* l_bottom = l_top + l_rowStep;
    float l_x = 0.0f;
    for (int l_col = 0; l_col < i_width; ++l_col, l_x += l_sx) {
      const float l_cf = std::floor(l_x);
      if (l_cf >= 0.0f && l_cf <= static_cast<float>(l_lastCol)) {
        const int l_c = static_cast<int>(l_cf);
        const float l_fx = l_x - l_cf;
        const float l_t = l_fx * l_top[l_c + l_colStep] + (1.0f - l_fx) * l_top[l_c];
        const float l_b = l_fx * l_bottom[l_c + l_colStep] + (1.0f - l_fx) * l_bottom[l_c];
        // Adding 0.5 before the truncating cast rounds to nearest: between 0 and 64, l_fx =
        // 0.15625 gives 10.5 and then 10.
        l_g = clampByte(static_cast<int>(l_b * l_fy + l_t * (1.0f - l_fy) + 0.5));
      }
      l_out[l_col] = static_cast<unsigned char>(l_g);
    }
  }
  return BLACKIMAGE_OK;
}
