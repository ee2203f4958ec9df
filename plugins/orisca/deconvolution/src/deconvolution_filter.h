// The two halves of the filter: inner pixels (sharpen or smooth) and the two-pixel border.
#pragma once

#include <cstddef>

namespace deconvolution {

constexpr int k_radius = 2;
constexpr float k_flatThreshold = 6.0f;

struct ValueWindow {
  int m_low;
  int m_high;
};

// Floats of working space that filterInner needs for rows of i_width pixels.
size_t innerWorkFloats(int i_width);

// Rows and columns 2 to size - 3: pixels whose source value lies in the window are
// smoothed where i_std is below the flatness threshold and sharpened elsewhere.
void filterInner(const unsigned char* i_src, const float* i_std, unsigned char* io_dst,
                 int i_width, int i_height, ValueWindow i_window, float* io_work);

// The two outer rows and columns, each a mean of four source pixels.
void filterBorders(const unsigned char* i_src, unsigned char* io_dst, int i_width, int i_height);

}  // namespace deconvolution
