// Smoothing of isolated bright values of the reduced black image.
#include "BlackImageReduce.h"

#include <cstddef>
#include <cstring>

namespace {

// A view of the caller's bytes that owns nothing and checks no bounds. Values are read as int, so
// that differences can go negative.
struct Grid {
  unsigned char* m_data;
  int m_width;
  int at(int i_row, int i_col) const {
    return m_data[static_cast<size_t>(i_row) * static_cast<size_t>(m_width) +
                  static_cast<size_t>(i_col)];
  }
  void set(int i_row, int i_col, int i_v) {
    m_data[static_cast<size_t>(i_row) * static_cast<size_t>(m_width) + static_cast<size_t>(i_col)] =
        static_cast<unsigned char>(i_v);
  }
};

// Replaces (row, col) by the integer mean of its neighbours when it exceeds each by more than t.
void flatten(Grid& io_grid, int i_row, int i_col, const int (*i_nb)[2], int i_count, int i_t) {
  const int l_v = io_grid.at(i_row, i_col);
  int l_sum = 0;
  for (int l_k = 0; l_k < i_count; ++l_k) {
    const int l_n = io_grid.at(i_row + i_nb[l_k][0], i_col + i_nb[l_k][1]);
    // One neighbour within the threshold is enough to keep the value. With threshold 5 and
    // neighbours 10, 12, 14 and 15, a 20 stays because 20 - 15 is not above 5, while a 21 becomes
    // 51 / 4 = 12.
    if (l_v - l_n <= i_t) return;
    l_sum += l_n;
  }
  io_grid.set(i_row, i_col, l_sum / i_count);
}

}  // namespace

int BlackImage_SmoothSpikes(const unsigned char* i_src, unsigned char* o_dst, int i_gridWidth,
                            int i_gridHeight, int i_threshold) {
  if (!i_src || !o_dst || i_gridWidth <= 0 || i_gridHeight <= 0) return BLACKIMAGE_ERR_ARGUMENT;
  if (i_src != o_dst)
    std::memmove(o_dst, i_src,
                 static_cast<size_t>(i_gridWidth) * static_cast<size_t>(i_gridHeight));
  // Corners and borders need a neighbour on both axes.
  if (i_gridWidth < 2 || i_gridHeight < 2) return BLACKIMAGE_OK;

  // From here on the work is done in o_dst alone, so each step sees the values already smoothed. A
  // changed order of the passes can change the result, as a value once shielded by a bright
  // neighbour may stand out after that neighbour is lowered.
  Grid l_g{o_dst, i_gridWidth};
  const int l_w = i_gridWidth, l_h = i_gridHeight, l_t = i_threshold;
  // Offsets are {row, column}. Diagonal neighbours are not considered.
  static const int s_inner[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
  for (int l_r = 1; l_r < l_h - 1; ++l_r)
    for (int l_c = 1; l_c < l_w - 1; ++l_c) flatten(l_g, l_r, l_c, s_inner, 4, l_t);

  static const int s_topLeft[2][2] = {{0, 1}, {1, 0}};
  static const int s_topRight[2][2] = {{0, -1}, {1, 0}};
  static const int s_bottomLeft[2][2] = {{0, 1}, {-1, 0}};
  static const int s_bottomRight[2][2] = {{0, -1}, {-1, 0}};
  // Each corner has two neighbours inside the grid, which exist because both sides are at least 2.
  flatten(l_g, 0, 0, s_topLeft, 2, l_t);
  flatten(l_g, 0, l_w - 1, s_topRight, 2, l_t);
  flatten(l_g, l_h - 1, 0, s_bottomLeft, 2, l_t);
  flatten(l_g, l_h - 1, l_w - 1, s_bottomRight, 2, l_t);

  // Border cells have three neighbours. The loops leave out the corners, which were handled above,
  // and do not run along a side of length 2.
  static const int s_top[3][2] = {{0, -1}, {0, 1}, {1, 0}};
  static const int s_bottom[3][2] = {{0, -1}, {0, 1}, {-1, 0}};
  static const int s_left[3][2] = {{-1, 0}, {1, 0}, {0, 1}};
  static const int s_right[3][2] = {{-1, 0}, {1, 0}, {0, -1}};
  for (int l_c = 1; l_c < l_w - 1; ++l_c) flatten(l_g, 0, l_c, s_top, 3, l_t);
  for (int l_c = 1; l_c < l_w - 1; ++l_c) flatten(l_g, l_h - 1, l_c, s_bottom, 3, l_t);
  for (int l_r = 1; l_r < l_h - 1; ++l_r) flatten(l_g, l_r, 0, s_left, 3, l_t);
  for (int l_r = 1; l_r < l_h - 1; ++l_r) flatten(l_g, l_r, l_w - 1, s_right, 3, l_t);
  return BLACKIMAGE_OK;
}
