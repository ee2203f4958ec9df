/*
 * Computes the expected brightened image step by step: a texture mask from 5 x 5 windows, removal
 * of sparse mask pixels by 21 x 21 windows, a distance map, then the table look-up. Each stage
 * reads the finished result of the one before, and fillBorder completes the mask after both window
 * stages.
 */
#include "sample_reference.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <deque>

namespace {

using Mask = std::vector<std::vector<int>>;

// Gives the i_m outermost rows and columns the value of the nearest pixel that had a full window.
// Both sides must be at least 2 * i_m + 1, hence 21 for the margin of 10.
void fillBorder(Mask& io_mask, int i_w, int i_h, int i_m) {
  for (int l_y = 0; l_y < i_h; ++l_y) {
    for (int l_x = i_m; l_x <= i_w - 1 - i_m; ++l_x) {
      if (l_y < i_m) io_mask[l_y][l_x] = io_mask[i_m][l_x];
      if (l_y > i_h - 1 - i_m) io_mask[l_y][l_x] = io_mask[i_h - 1 - i_m][l_x];
    }
  }
  // Runs second because the corners copy from rows that the first pass has just filled.
  for (int l_y = 0; l_y < i_h; ++l_y) {
    for (int l_x = 0; l_x < i_w; ++l_x) {
      if (l_x < i_m) io_mask[l_y][l_x] = io_mask[l_y][i_m];
      if (l_x > i_w - 1 - i_m) io_mask[l_y][l_x] = io_mask[l_y][i_w - 1 - i_m];
    }
  }
}

}  // namespace

std::vector<unsigned char> referenceSaturation(const std::vector<unsigned char>& i_pixels, int i_w,
                                               int i_h, SampleLut i_table, int i_lastColumn) {
  auto l_at = [&](int i_y, int i_x) {
    return int64_t(i_pixels[size_t(i_y) * size_t(i_w) + size_t(i_x)]);
  };
  Mask l_mask(size_t(i_h), std::vector<int>(size_t(i_w), 0));
  for (int l_y = 2; l_y <= i_h - 3; ++l_y) {
    for (int l_x = 2; l_x <= i_w - 3; ++l_x) {
      int64_t l_s = 0, l_q = 0;
      for (int l_dy = -2; l_dy <= 2; ++l_dy) {
        for (int l_dx = -2; l_dx <= 2; ++l_dx) {
          const int64_t l_v = l_at(l_y + l_dy, l_x + l_dx);
          l_s += l_v;
          l_q += l_v * l_v;
        }
      }
      // The squared sum can reach 6375 x 6375 = 40640625, beyond the integers a float holds
      // exactly, so computing in double could turn borderline windows.
      const float l_meanSquare = float(l_s * l_s) / 25.0f;
      l_mask[l_y][l_x] = float(l_q) - l_meanSquare > 900.0f ? 1 : 0;
    }
  }
  fillBorder(l_mask, i_w, i_h, 2);

  // Counts use this copy, so clearing one pixel cannot change the verdict on the next.
  const Mask l_before = l_mask;
  for (int l_y = 10; l_y <= i_h - 11; ++l_y) {
    for (int l_x = 10; l_x <= i_w - 11; ++l_x) {
      if (!l_before[l_y][l_x]) continue;
      int l_sum = 0;
      for (int l_dy = -10; l_dy <= 10; ++l_dy)
        for (int l_dx = -10; l_dx <= 10; ++l_dx) l_sum += l_before[l_y + l_dy][l_x + l_dx];
      // The count includes the pixel itself: 21 clears it, 22 keeps it.
      if (l_sum < 22) l_mask[l_y][l_x] = 0;
    }
  }
  fillBorder(l_mask, i_w, i_h, 10);

  // Breadth-first city-block distance from every mask pixel.
  Mask l_dist(size_t(i_h), std::vector<int>(size_t(i_w), INT_MAX));
  // With an empty mask the queue stays empty and each distance remains INT_MAX, leaving the limit
  // below to decide.
  std::deque<std::pair<int, int>> l_queue;
  for (int l_y = 0; l_y < i_h; ++l_y)
    for (int l_x = 0; l_x < i_w; ++l_x)
      if (l_mask[l_y][l_x]) {
        l_dist[l_y][l_x] = 0;
        l_queue.emplace_back(l_y, l_x);
      }
  const int l_steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  while (!l_queue.empty()) {
    // A copy, since pop_front destroys the element.
    const auto [l_y, l_x] = l_queue.front();
    l_queue.pop_front();
    for (const auto& l_s : l_steps) {
      const int l_ny = l_y + l_s[0], l_nx = l_x + l_s[1];
      if (l_ny < 0 || l_nx < 0 || l_ny >= i_h || l_nx >= i_w || l_dist[l_ny][l_nx] != INT_MAX)
        continue;
      l_dist[l_ny][l_nx] = l_dist[l_y][l_x] + 1;
      l_queue.emplace_back(l_ny, l_nx);
    }
  }

  // The two-pass map never exceeds w + x + y (its seed at the first pixel is w).
  std::vector<unsigned char> l_out(i_pixels.size());
  for (int l_y = 0; l_y < i_h; ++l_y) {
    for (int l_x = 0; l_x < i_w; ++l_x) {
      // For example, an image 30 wide without mask reads column 30 at its first pixel.
      const int l_d = std::min({l_dist[l_y][l_x], i_w + l_x + l_y, i_lastColumn});
      const size_t l_i = size_t(l_y) * size_t(i_w) + size_t(l_x);
      l_out[l_i] = i_table[i_pixels[l_i]][l_d];
    }
  }
  return l_out;
}
