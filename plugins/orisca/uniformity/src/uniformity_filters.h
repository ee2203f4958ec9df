// Image filters of the flat-field computation; all work in place on 8-bit images.
#pragma once

#include <cstdint>

#include "uniformity_state.h"

namespace uniformity {

constexpr int k_spikeThreshold = 10;
constexpr int k_smoothSize = 5;
constexpr int k_blackBlockSize = 5;

// Pixels off the border that exceed all four neighbours by more than i_threshold become
// the neighbours' sum >> 2, in raster order. -2 for a threshold outside 5..100.
int removeSpikes(unsigned char* io_img, int i_width, int i_height, int i_threshold);

// In-place n x n Gaussian (sigma n / 6) over window positions 0..w-n-1, 0..h-n-1, written
// to each window's centre; pixels above and left are read already smoothed.
int smoothGaussian(unsigned char* io_img, int i_width, int i_height, int i_size);

// Column-parity offsets of the black image by blocks of n x n into o_offsets. -2 when n is
// even, under 3 or over half the width or height; -4 when memory is short.
int fillBlackOffsets(const unsigned char* i_black, int i_width, int i_height, int i_size,
                     ColumnOffsets* o_offsets);

struct WindowStats {
  int m_max;
  int m_min;
  int m_mean;
};

// Statistics of the pixels strictly between the bounds in the central half of the image.
WindowStats centralWindowStats(const unsigned char* i_img, int i_width, int i_height, int i_lower,
                               int i_upper);

}  // namespace uniformity
