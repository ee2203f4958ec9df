// Binary erosion and dilation with an n x n square, by sliding window counts (rows, then
// columns) so that the cost does not grow with n.
#include <stddef.h>
#include <vector>

#include "CalibrationTarget.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Count of set indicators in the (2r + 1)^2 window about each pixel, clipped to the image.
std::vector<int> WindowCounts(const Bytes& i_set, int i_cols, int i_rows, int i_r) {
  std::vector<int> l_h((size_t)i_cols * i_rows, 0), l_out(l_h.size(), 0);
  for (int l_y = 0; l_y < i_rows; ++l_y) {
    const unsigned char* l_row = &i_set[(size_t)l_y * i_cols];
    int* l_dst = &l_h[(size_t)l_y * i_cols];
    int l_sum = 0;
    for (int l_x = 0; l_x < i_r && l_x < i_cols; ++l_x) l_sum += l_row[l_x];
    for (int l_x = 0; l_x < i_cols; ++l_x) {
      if (l_x + i_r < i_cols) l_sum += l_row[l_x + i_r];
      if (l_x - i_r - 1 >= 0) l_sum -= l_row[l_x - i_r - 1];
      l_dst[l_x] = l_sum;
    }
  }
  std::vector<int> l_column(i_cols, 0);
  for (int l_y = 0; l_y < i_r && l_y < i_rows; ++l_y)
    for (int l_x = 0; l_x < i_cols; ++l_x) l_column[l_x] += l_h[(size_t)l_y * i_cols + l_x];
  for (int l_y = 0; l_y < i_rows; ++l_y) {
    for (int l_x = 0; l_x < i_cols; ++l_x) {
      if (l_y + i_r < i_rows) l_column[l_x] += l_h[(size_t)(l_y + i_r) * i_cols + l_x];
      if (l_y - i_r - 1 >= 0) l_column[l_x] -= l_h[(size_t)(l_y - i_r - 1) * i_cols + l_x];
      l_out[(size_t)l_y * i_cols + l_x] = l_column[l_x];
    }
  }
  return l_out;
}

bool Inside(int i_x, int i_y, int i_cols, int i_rows, int i_r) {
  return i_x >= i_r && i_y >= i_r && i_x < i_cols - i_r && i_y < i_rows - i_r;
}

// Dark where the whole window is dark; the border band stays light.
void Erode(unsigned char* io_mask, int i_cols, int i_rows, int i_n) {
  const int l_r = (i_n - 1) / 2;
  Bytes l_dark((size_t)i_cols * i_rows);
  for (size_t l_i = 0; l_i < l_dark.size(); ++l_i) l_dark[l_i] = io_mask[l_i] != 255;
  const std::vector<int> l_count = WindowCounts(l_dark, i_cols, i_rows, l_r);
  for (int l_y = 0; l_y < i_rows; ++l_y)
    for (int l_x = 0; l_x < i_cols; ++l_x) {
      const size_t l_i = (size_t)l_y * i_cols + l_x;
      io_mask[l_i] = Inside(l_x, l_y, i_cols, i_rows, l_r) && l_count[l_i] == i_n * i_n ? 0 : 255;
    }
}

// Every dark pixel outside the border band darkens its whole window.
void Dilate(unsigned char* io_mask, int i_cols, int i_rows, int i_n) {
  const int l_r = (i_n - 1) / 2;
  Bytes l_seed((size_t)i_cols * i_rows);
  for (int l_y = 0; l_y < i_rows; ++l_y)
    for (int l_x = 0; l_x < i_cols; ++l_x) {
      const size_t l_i = (size_t)l_y * i_cols + l_x;
      l_seed[l_i] = io_mask[l_i] != 255 && Inside(l_x, l_y, i_cols, i_rows, l_r);
    }
  const std::vector<int> l_count = WindowCounts(l_seed, i_cols, i_rows, l_r);
  for (size_t l_i = 0; l_i < l_seed.size(); ++l_i) io_mask[l_i] = l_count[l_i] > 0 ? 0 : 255;
}

}  // namespace

void Calibration_OpenMask(unsigned char* io_mask, int i_cols, int i_rows, int i_n) {
  if (i_cols <= 0 || i_rows <= 0) return;
  Erode(io_mask, i_cols, i_rows, i_n);
  Dilate(io_mask, i_cols, i_rows, i_n);
}

void Calibration_CloseMask(unsigned char* io_mask, int i_cols, int i_rows, int i_n) {
  if (i_cols <= 0 || i_rows <= 0) return;
  Dilate(io_mask, i_cols, i_rows, i_n);
  Erode(io_mask, i_cols, i_rows, i_n);
}
