// Binary erosion and dilation with an n x n square, separably over byte indicators (1 set, 0
// not): the row window of each pixel, then the column window of those rows. Positions outside
// the image count as unset, so a dilation's window is clipped to the image, and an erosion's
// window that leaves the image is never whole: the border band stays light by itself. The
// loops vectorise; the cost grows with n only by one pass per window row or column.
#include <stddef.h>
#include <string.h>

#include <vector>

#include "CalibrationTarget.h"

namespace {

using Bytes = std::vector<unsigned char>;

void Combine(unsigned char* __restrict io_dst, const unsigned char* __restrict i_src, int i_count,
             bool i_all) {
  if (i_all)
    for (int l_x = 0; l_x < i_count; ++l_x) io_dst[l_x] &= i_src[l_x];
  else
    for (int l_x = 0; l_x < i_count; ++l_x) io_dst[l_x] |= i_src[l_x];
}

// o_out[x] = OR or AND of i_in[x], i_in[x + i_shift].
void CombineShifted(const unsigned char* __restrict i_in, unsigned char* __restrict o_out,
                    int i_count, int i_shift, bool i_all) {
  if (i_all)
    for (int l_x = 0; l_x < i_count; ++l_x) o_out[l_x] = i_in[l_x] & i_in[l_x + i_shift];
  else
    for (int l_x = 0; l_x < i_count; ++l_x) o_out[l_x] = i_in[l_x] | i_in[l_x + i_shift];
}

void Indicators(const unsigned char* __restrict i_mask, unsigned char* __restrict o_set,
                int i_count) {
  for (int l_x = 0; l_x < i_count; ++l_x) o_set[l_x] = i_mask[l_x] != 255;
}

// o_rows[y][x]: OR (i_all false) or AND (i_all true) of the dark indicators of row y over
// columns x - r .. x + r. Seeds (i_band) are dark pixels at least r from every border. The
// window of n = 2r + 1 is built by doubling: spans of 1, 2, 4 ... and a last overlapping step.
void RowPass(const unsigned char* i_mask, int i_cols, int i_rows, int i_r, bool i_all, bool i_band,
             unsigned char* o_rows) {
  const size_t l_padded = (size_t)i_cols + 2 * (size_t)i_r;
  Bytes l_pad(l_padded, 0), l_other(l_padded, 0);
  unsigned char* l_set = l_pad.data() + i_r;
  const int l_n = 2 * i_r + 1;
  for (int l_y = 0; l_y < i_rows; ++l_y) {
    unsigned char* l_out = o_rows + (size_t)l_y * i_cols;
    if (i_band && (l_y < i_r || l_y >= i_rows - i_r)) {
      memset(l_out, 0, (size_t)i_cols);
      continue;
    }
    Indicators(i_mask + (size_t)l_y * i_cols, l_set, i_cols);
    if (i_band) {
      memset(l_set, 0, (size_t)(i_r < i_cols ? i_r : i_cols));
      if (i_cols > i_r) memset(l_set + (i_cols - i_r), 0, (size_t)i_r);
    }
    // Each step keeps the positions whose window stays inside the padded row.
    unsigned char* l_from = l_pad.data();
    unsigned char* l_to = l_other.data();
    int l_span = 1;
    while (l_span < l_n) {
      const int l_shift = 2 * l_span <= l_n ? l_span : l_n - l_span;
      CombineShifted(l_from, l_to, (int)l_padded - l_shift, l_shift, i_all);
      l_span += l_shift;
      unsigned char* l_t = l_from;
      l_from = l_to;
      l_to = l_t;
    }
    memcpy(l_out, l_from, (size_t)i_cols);
    // The pad's zeros at both ends were overwritten by the steps: put them back.
    memset(l_pad.data(), 0, (size_t)i_r);
    memset(l_pad.data() + i_r + i_cols, 0, (size_t)i_r);
  }
}

// o_mask[y][x] = 0 (dark) where the OR or AND of i_rows over rows y - r .. y + r is set, else 255.
void ColumnPass(const unsigned char* i_rows, unsigned char* o_mask, int i_cols, int i_height,
                int i_r, bool i_all) {
  Bytes l_acc((size_t)i_cols);
  for (int l_y = 0; l_y < i_height; ++l_y) {
    unsigned char* l_dst = o_mask + (size_t)l_y * i_cols;
    const int l_first = l_y - i_r, l_last = l_y + i_r;
    if (i_all && (l_first < 0 || l_last >= i_height)) {
      memset(l_dst, 255, (size_t)i_cols);
      continue;
    }
    const int l_from = l_first < 0 ? 0 : l_first, l_to = l_last >= i_height ? i_height - 1 : l_last;
    memcpy(l_acc.data(), i_rows + (size_t)l_from * i_cols, (size_t)i_cols);
    for (int l_k = l_from + 1; l_k <= l_to; ++l_k)
      Combine(l_acc.data(), i_rows + (size_t)l_k * i_cols, i_cols, i_all);
    for (int l_x = 0; l_x < i_cols; ++l_x) l_dst[l_x] = l_acc[l_x] ? 0 : 255;
  }
}

// Erosion (dark where the whole window is dark) or dilation (every seed darkens its window).
void Morph(unsigned char* io_mask, int i_cols, int i_rows, int i_n, bool i_erode, Bytes& io_rows) {
  const int l_r = (i_n - 1) / 2;
  RowPass(io_mask, i_cols, i_rows, l_r, i_erode, !i_erode, io_rows.data());
  ColumnPass(io_rows.data(), io_mask, i_cols, i_rows, l_r, i_erode);
}

}  // namespace

void Calibration_OpenMask(unsigned char* io_mask, int i_cols, int i_rows, int i_n) {
  if (i_cols <= 0 || i_rows <= 0) return;
  Bytes l_rows((size_t)i_cols * i_rows);
  Morph(io_mask, i_cols, i_rows, i_n, true, l_rows);
  Morph(io_mask, i_cols, i_rows, i_n, false, l_rows);
}

void Calibration_CloseMask(unsigned char* io_mask, int i_cols, int i_rows, int i_n) {
  if (i_cols <= 0 || i_rows <= 0) return;
  Bytes l_rows((size_t)i_cols * i_rows);
  Morph(io_mask, i_cols, i_rows, i_n, false, l_rows);
  Morph(io_mask, i_cols, i_rows, i_n, true, l_rows);
}
