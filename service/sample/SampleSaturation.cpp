#include "SampleLut.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

const int g_i_textureRadius = 2;         // 5 x 5 texture window
const float g_f_textureThreshold = 900;  // 25 x variance 36
const int g_i_cleanRadius = 10;          // 21 x 21 cleaning window
const float g_f_cleanShare = 0.05f;

// Work buffers of one call; all freed on return.
struct WorkBuffers {
  uint32_t* m_integral = nullptr;        // (w + 1) x (h + 1), zero first row and column
  uint32_t* m_squareIntegral = nullptr;  // the same for the squared values
  unsigned char* m_mask = nullptr;       // w x h
  uint16_t* m_distance = nullptr;        // w x h
  ~WorkBuffers() {
    free(m_integral);
    free(m_squareIntegral);
    free(m_mask);
    free(m_distance);
  }
};

// Sums wrap modulo 2^32; a window's true sum is far below 2^31, so the difference is exact.
int32_t windowSum(const uint32_t* i_integral, size_t i_stride, int i_y, int i_x, int i_radius) {
  const size_t l_top = size_t(i_y - i_radius) * i_stride;
  const size_t l_bottom = size_t(i_y + i_radius + 1) * i_stride;
  const size_t l_left = size_t(i_x - i_radius);
  const size_t l_right = size_t(i_x + i_radius + 1);
  return int32_t(i_integral[l_bottom + l_right] - i_integral[l_top + l_right] -
                 i_integral[l_bottom + l_left] + i_integral[l_top + l_left]);
}

template <typename T, typename F>
void buildIntegral(const T* i_values, int i_width, int i_height, uint32_t* o_integral, F i_term) {
  const size_t l_stride = size_t(i_width) + 1;
  std::fill(o_integral, o_integral + l_stride, 0u);
  for (int l_y = 0; l_y < i_height; ++l_y) {
    const T* l_src = i_values + size_t(l_y) * size_t(i_width);
    const uint32_t* l_above = o_integral + size_t(l_y) * l_stride;
    uint32_t* l_row = o_integral + size_t(l_y + 1) * l_stride;
    uint32_t l_runningSum = 0;
    l_row[0] = 0;
    for (int l_x = 0; l_x < i_width; ++l_x) {
      l_runningSum += i_term(l_src[l_x]);
      l_row[l_x + 1] = l_above[l_x + 1] + l_runningSum;
    }
  }
}

// Copies the rows and columns inside i_margin from the nearest computed ones.
void fillBorder(unsigned char* io_mask, int i_width, int i_height, int i_margin) {
  const size_t l_w = size_t(i_width);
  const int l_last = i_height - 1 - i_margin;
  const size_t l_span = size_t(i_width - 2 * i_margin);
  for (int l_y = 0; l_y < i_margin; ++l_y) {
    std::copy_n(io_mask + size_t(i_margin) * l_w + i_margin, l_span,
                io_mask + size_t(l_y) * l_w + i_margin);
    std::copy_n(io_mask + size_t(l_last) * l_w + i_margin, l_span,
                io_mask + size_t(i_height - 1 - l_y) * l_w + i_margin);
  }
  for (int l_y = 0; l_y < i_height; ++l_y) {
    unsigned char* l_row = io_mask + size_t(l_y) * l_w;
    std::fill_n(l_row, i_margin, l_row[i_margin]);
    std::fill_n(l_row + i_width - i_margin, i_margin, l_row[i_width - 1 - i_margin]);
  }
}

// 1 where the 5 x 5 window's variance exceeds 36.
void textureMask(const WorkBuffers& io_work, int i_width, int i_height) {
  const size_t l_stride = size_t(i_width) + 1;
  const int l_r = g_i_textureRadius;
  for (int l_y = l_r; l_y < i_height - l_r; ++l_y) {
    for (int l_x = l_r; l_x < i_width - l_r; ++l_x) {
      const int32_t l_sum = windowSum(io_work.m_integral, l_stride, l_y, l_x, l_r);
      const int32_t l_squares = windowSum(io_work.m_squareIntegral, l_stride, l_y, l_x, l_r);
      const float l_meanSquare = float(l_sum * l_sum) / 25.0f;
      io_work.m_mask[size_t(l_y) * size_t(i_width) + size_t(l_x)] =
          float(l_squares) - l_meanSquare > g_f_textureThreshold ? 1 : 0;
    }
  }
  fillBorder(io_work.m_mask, i_width, i_height, l_r);
}

// Clears mask pixels whose 21 x 21 window holds fewer than 5 % mask pixels (sums of the mask
// before cleaning, so clearing one pixel does not change its neighbours' sums).
void cleanMask(const WorkBuffers& io_work, int i_width, int i_height) {
  buildIntegral(io_work.m_mask, i_width, i_height, io_work.m_integral,
                [](unsigned char i_v) { return uint32_t(i_v); });
  const int l_r = g_i_cleanRadius;
  const int l_side = 2 * l_r + 1;
  const int32_t l_threshold = int32_t(float(l_side * l_side) * g_f_cleanShare + 0.5f);
  const size_t l_stride = size_t(i_width) + 1;
  for (int l_y = l_r; l_y < i_height - l_r; ++l_y) {
    unsigned char* l_row = io_work.m_mask + size_t(l_y) * size_t(i_width);
    for (int l_x = l_r; l_x < i_width - l_r; ++l_x) {
      if (l_row[l_x] && windowSum(io_work.m_integral, l_stride, l_y, l_x, l_r) < l_threshold)
        l_row[l_x] = 0;
    }
  }
  fillBorder(io_work.m_mask, i_width, i_height, l_r);
}

// City-block distance to the nearest mask pixel in two passes; each pixel's output is written
// as soon as its distance is final. Distances are held at most at the table's last column,
// which leaves every looked-up entry unchanged and keeps them within 16 bits.
void distanceAndOutput(const WorkBuffers& io_work, const unsigned char* i_pixels,
                       unsigned char* o_pixels, int i_width, int i_height, SampleLut i_table,
                       size_t i_columns) {
  const int l_cap = int(std::min<size_t>(i_columns - 1, 65535));
  const size_t l_w = size_t(i_width);
  uint16_t* l_dist = io_work.m_distance;
  const unsigned char* l_mask = io_work.m_mask;
  auto l_hold = [l_cap](int i_value) { return uint16_t(std::min(i_value, l_cap)); };

  for (int l_y = 0; l_y < i_height; ++l_y) {
    const size_t l_row = size_t(l_y) * l_w;
    for (int l_x = 0; l_x < i_width; ++l_x) {
      const size_t l_i = l_row + size_t(l_x);
      if (l_mask[l_i]) {
        l_dist[l_i] = 0;
      } else if (l_y == 0 && l_x == 0) {
        l_dist[l_i] = l_hold(i_width);
      } else if (l_y == 0) {
        l_dist[l_i] = l_hold(l_dist[l_i - 1] + 1);
      } else if (l_x == 0) {
        l_dist[l_i] = l_hold(l_dist[l_i - l_w] + 1);
      } else {
        l_dist[l_i] = l_hold(std::min(l_dist[l_i - 1], l_dist[l_i - l_w]) + 1);
      }
    }
  }
  for (int l_y = i_height - 1; l_y >= 0; --l_y) {
    const size_t l_row = size_t(l_y) * l_w;
    for (int l_x = i_width - 1; l_x >= 0; --l_x) {
      const size_t l_i = l_row + size_t(l_x);
      const bool l_lastRow = l_y == i_height - 1;
      const bool l_lastColumn = l_x == i_width - 1;
      int l_next = l_dist[l_i];
      if (l_lastRow && !l_lastColumn) {
        l_next = std::min(l_next, l_dist[l_i + 1] + 1);
      } else if (!l_lastRow && l_lastColumn) {
        l_next = std::min(l_next, l_dist[l_i + l_w] + 1);
      } else if (!l_lastRow) {
        l_next = std::min(l_next, std::min(l_dist[l_i + 1], l_dist[l_i + l_w]) + 1);
      }
      l_dist[l_i] = l_hold(l_next);
      o_pixels[l_i] = i_table[i_pixels[l_i]][l_dist[l_i]];
    }
  }
}

}  // namespace

int SaturOutsidePrintsDetected(const unsigned char* i_pixels, unsigned char* o_pixels, int i_width,
                               int i_height, SampleLut i_table) {
  if (i_width < 0 || i_height < 0) return LUT_ERR_SIZE;
  if (!i_pixels || !o_pixels || !i_table) return LUT_ERR_NULL;
  // The border fill of the cleaning window needs at least one row and column inside it.
  const int l_minSide = 2 * g_i_cleanRadius + 1;
  if (i_width < l_minSide || i_height < l_minSide) return LUT_ERR_SIZE;

  // The rows are one block, so the table's own width is the distance between two rows; a table
  // built for another size is then read within its bounds.
  if (i_table[1] <= i_table[0]) return LUT_ERR_NULL;
  const size_t l_columns = size_t(i_table[1] - i_table[0]);

  const size_t l_pixels = size_t(i_width) * size_t(i_height);
  const size_t l_integralCells = (size_t(i_width) + 1) * (size_t(i_height) + 1);
  WorkBuffers l_work;
  l_work.m_integral = static_cast<uint32_t*>(malloc(l_integralCells * sizeof(uint32_t)));
  l_work.m_squareIntegral = static_cast<uint32_t*>(malloc(l_integralCells * sizeof(uint32_t)));
  l_work.m_mask = static_cast<unsigned char*>(malloc(l_pixels));
  l_work.m_distance = static_cast<uint16_t*>(malloc(l_pixels * sizeof(uint16_t)));
  if (!l_work.m_integral || !l_work.m_squareIntegral || !l_work.m_mask || !l_work.m_distance)
    return LUT_ERR_ALLOC;

  buildIntegral(i_pixels, i_width, i_height, l_work.m_integral,
                [](unsigned char i_v) { return uint32_t(i_v); });
  buildIntegral(i_pixels, i_width, i_height, l_work.m_squareIntegral,
                [](unsigned char i_v) { return uint32_t(i_v) * uint32_t(i_v); });
  textureMask(l_work, i_width, i_height);
  cleanMask(l_work, i_width, i_height);
  distanceAndOutput(l_work, i_pixels, o_pixels, i_width, i_height, i_table, l_columns);
  return LUT_OK;
}
