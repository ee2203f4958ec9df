// Bar contrast per raw row or column, against the reference patch's contrast.
#include <stdint.h>

#include "region_clip.h"

namespace {

// Minimum and maximum of i_count pixels from i_start, i_stride apart.
void Extremes(const unsigned char* i_start, int64_t i_stride, int i_count, int* o_min, int* o_max) {
  // A count of zero would leave the minimum above the maximum, so the callers turn away empty
  // regions first.
  int l_min = 255, l_max = 0;
  for (int l_i = 0; l_i < i_count; ++l_i) {
    const int l_v = i_start[l_i * i_stride];
    if (l_v < l_min) l_min = l_v;
    if (l_v > l_max) l_max = l_v;
  }
  *o_min = l_min;
  *o_max = l_max;
}

// Lines across i_lines (rows: one per region row, along its width), each of i_length pixels.
int Modulation(const unsigned char* i_pixels, int i_step, int i_height, const IQS_Region* i_region,
               bool i_rows, float i_a, float i_b, float* o_result) {
  // Equal levels would make the reference contrast zero, or 0 / 0 when both are 0, and it is a
  // divisor below.
  if (i_a == i_b) return IQS_ERR_EQUAL_REFERENCE;
  const IQS_Region l_r = IQS_ClipRegion(*i_region, i_step, i_height);
  if (l_r.w <= 0 || l_r.h <= 0) return IQS_ERR_NO_ROWS;
  // Levels 200 and 50 give 150 / 250 = 0.6. A line between 60 and 180 has 120 / 240 = 0.5 and then
  // counts as 50 / 0.6 = 83.3 percent.
  const float l_e = (i_a - i_b) / (i_a + i_b);
  const int l_lines = i_rows ? l_r.h : l_r.w, l_length = i_rows ? l_r.w : l_r.h;
  float l_sum = 0.0f;
  for (int l_i = 0; l_i < l_lines; ++l_i) {
    // Just the coordinate across the lines advances. The 64-bit types keep the row offset from
    // overflowing int.
    const int64_t l_x = i_rows ? l_r.x : l_r.x + l_i, l_y = i_rows ? l_r.y + l_i : l_r.y;
    int l_min, l_max;
    Extremes(i_pixels + l_y * i_step + l_x, i_rows ? 1 : i_step, l_length, &l_min, &l_max);
    // Here max + min would be a zero divisor. One black line ends the whole region and leaves
    // *o_result unwritten, while a flat line of another grey adds 0.
    if (l_min == 0 && l_max == 0) return IQS_ERR_BLACK_LINE;
    l_sum += ((float)(l_max - l_min) / (float)(l_max + l_min)) * 100.0f / l_e;
  }
  *o_result = l_sum / (float)l_lines;
  return 0;
}

}  // namespace

int IQS_RowModulation(const unsigned char* i_pixels, int i_step, int i_height,
                      const IQS_Region* i_region, float i_a, float i_b, float* o_result) {
  return Modulation(i_pixels, i_step, i_height, i_region, true, i_a, i_b, o_result);
}

int IQS_ColumnModulation(const unsigned char* i_pixels, int i_step, int i_height,
                         const IQS_Region* i_region, float i_a, float i_b, float* o_result) {
  return Modulation(i_pixels, i_step, i_height, i_region, false, i_a, i_b, o_result);
}

// Averaging one extreme per row keeps a single odd pixel from setting the level of the whole
// patch: row maxima of 200, 200 and 230 give 210.
int IQS_RowExtremes(const unsigned char* i_pixels, int i_step, int i_height,
                    const IQS_Region* i_region, float* o_light, float* o_dark) {
  const IQS_Region l_r = IQS_ClipRegion(*i_region, i_step, i_height);
  if (l_r.w <= 0 || l_r.h <= 0) return IQS_ERR_NO_ROWS;
  float l_light = 0.0f, l_dark = 0.0f;
  for (int l_i = 0; l_i < l_r.h; ++l_i) {
    int l_min, l_max;
    Extremes(i_pixels + (int64_t)(l_r.y + l_i) * i_step + l_r.x, 1, l_r.w, &l_min, &l_max);
    l_light += (float)l_max;
    l_dark += (float)l_min;
  }
  *o_light = l_light / (float)l_r.h;
  *o_dark = l_dark / (float)l_r.h;
  return 0;
}
