// Spike removal and Gaussian smoothing of the flat-field inputs.
#include "GlobalUniformity.h"
#include "uniformity_filters.h"

#include <cmath>
#include <cstddef>

// Weights are scaled by 4096 and truncated; the sum is returned so that a caller can divide by
// what was really stored. For size 5 and sigma 5 / 6 the centre is 4096 and a direct neighbour is
// 1993. An odd size fills the whole square.
int GlobalUniformity_GaussianWeights(int i_size, double i_sigma, int* o_weights) {
  const int l_half = (i_size - 1) / 2;
  int l_total = 0;
  for (int l_di = -l_half; l_di <= l_half; ++l_di)
    for (int l_dj = -l_half; l_dj <= l_half; ++l_dj) {
      const int l_w = static_cast<int>(
          4096.0 * std::exp(-0.5 * (l_di * l_di + l_dj * l_dj) / (i_sigma * i_sigma)));
      o_weights[(l_di + l_half) * i_size + (l_dj + l_half)] = l_w;
      l_total += l_w;
    }
  return l_total;
}

namespace uniformity {

int removeSpikes(unsigned char* io_img, int i_width, int i_height, int i_threshold) {
  if (i_threshold < 5 || i_threshold > 100) return GU_ERR_ARGUMENT;
  const size_t l_w = static_cast<size_t>(i_width);
  for (int l_y = 1; l_y < i_height - 1; ++l_y) {
    unsigned char* l_row = io_img + static_cast<size_t>(l_y) * l_w;
    const unsigned char* l_above = l_row - l_w;
    const unsigned char* l_below = l_row + l_w;
    for (int l_x = 1; l_x < i_width - 1; ++l_x) {
      const int l_v = l_row[l_x];
      const int l_left = l_row[l_x - 1], l_right = l_row[l_x + 1];
      const int l_up = l_above[l_x], l_down = l_below[l_x];
      // A value of 100 among 80, 82, 84 and 86 becomes 332 >> 2 = 83. The new value is what the
      // next pixel and the row below then compare against.
      if (l_v - l_left > i_threshold && l_v - l_right > i_threshold && l_v - l_up > i_threshold &&
          l_v - l_down > i_threshold)
        l_row[l_x] = static_cast<unsigned char>((l_left + l_right + l_up + l_down) >> 2);
    }
  }
  return GU_OK;
}

int smoothGaussian(unsigned char* io_img, int i_width, int i_height, int i_size) {
  // Sizes under 10 keep the weights within the 81 entries, which is 9 x 9.
  if (i_size % 2 == 0 || i_size >= 10 || i_size < 1) return GU_ERR_ARGUMENT;
  int l_weights[81];
  const int l_total = GlobalUniformity_GaussianWeights(i_size, i_size / 6.0, l_weights);
  const int l_half = (i_size - 1) / 2;
  const size_t l_w = static_cast<size_t>(i_width);
  // One position fewer than would fit in each direction, as the calibration expects.
  for (int l_y0 = 0; l_y0 < i_height - i_size; ++l_y0)
    for (int l_x0 = 0; l_x0 < i_width - i_size; ++l_x0) {
      // At most 81 weights of 4096 times 255 add up here, about 85 million, which fits an int.
      int l_sum = 0;
      for (int l_i = 0; l_i < i_size; ++l_i) {
        const unsigned char* l_row =
            io_img + static_cast<size_t>(l_y0 + l_i) * l_w + static_cast<size_t>(l_x0);
        const int* l_k = l_weights + l_i * i_size;
        for (int l_j = 0; l_j < i_size; ++l_j) l_sum += l_k[l_j] * l_row[l_j];
      }
      // Dividing by the truncated weights' own sum keeps a flat area at its exact level.
      const int l_v = l_sum / l_total;
      io_img[static_cast<size_t>(l_y0 + l_half) * l_w + static_cast<size_t>(l_x0 + l_half)] =
          static_cast<unsigned char>(l_v > 255 ? 255 : l_v);
    }
  return GU_OK;
}

}  // namespace uniformity
