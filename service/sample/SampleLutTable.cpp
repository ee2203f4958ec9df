/*
 * Builds and frees a table that gives an output grey level for an input grey level and a distance.
 * Near distances keep the grey, the next 50 raise the gain steadily, and beyond that it stays at
 * 1.1. All 256 rows lie in one block that starts at row 0, which is how close_lut_obg finds it to
 * free. The handle must be null before init_lut_obg, and closing makes it null again.
 */
#include "SampleLut.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const int g_i_identityDistance = 20;  // below it the grey level does not change
const int g_i_rampLength = 50;        // over it the gain rises linearly
const float g_f_gain = 1.1f;          // factor far from the prints

unsigned char scaled(int i_grey, float i_factor) {
  // The product is rounded to single precision before the half is added.
  const float l_product = float(i_grey) * i_factor;
  const double l_value = std::floor(double(l_product) + 0.5);
  // Saturates bright levels: 240 x 1.1 is 264 and becomes 255.
  return l_value < 255.0 ? (unsigned char)l_value : 255;
}

}  // namespace

int init_lut_obg(SampleLut* io_table, int i_width, int i_height) {
  if (i_width < 0 || i_height < 0) return LUT_ERR_SIZE;
  if (!io_table) return LUT_ERR_NULL;
  if (*io_table) return LUT_ERR_HAS_TABLE;
  const size_t l_columns = size_t(std::max(i_width, i_height));
  if (l_columns == 0) return LUT_ERR_SIZE;

  unsigned char** l_rows = static_cast<unsigned char**>(malloc(256 * sizeof(unsigned char*)));
  unsigned char* l_block = static_cast<unsigned char*>(malloc(256 * l_columns));
  if (!l_rows || !l_block) {
    free(l_rows);
    free(l_block);
    return LUT_ERR_ALLOC;
  }
  for (int l_g = 0; l_g < 256; ++l_g) {
    unsigned char* l_row = l_block + size_t(l_g) * l_columns;
    l_rows[l_g] = l_row;
    const unsigned char l_far = scaled(l_g, g_f_gain);
    for (size_t l_d = 0; l_d < l_columns; ++l_d) {
      // Distances from 70 up are treated alike, and capping before the cast keeps the value within
      // int.
      const int l_dist = int(std::min<size_t>(l_d, g_i_identityDistance + g_i_rampLength));
      if (l_dist < g_i_identityDistance) {
        l_row[l_d] = (unsigned char)l_g;
      } else if (l_dist < g_i_identityDistance + g_i_rampLength) {
        const float l_t = float(l_dist - g_i_identityDistance) / float(g_i_rampLength);
        // At distance 45 l_t is 0.5 and the factor about 1.05, so grey 100 becomes 105.
        const float l_factor = g_f_gain * l_t + (1.0f - l_t);
        l_row[l_d] = scaled(l_g, l_factor);
      } else {
        l_row[l_d] = l_far;
      }
    }
  }
  *io_table = l_rows;
  return LUT_OK;
}

int close_lut_obg(SampleLut* io_table) {
  if (!io_table || !*io_table) return LUT_ERR_NO_TABLE;
  free((*io_table)[0]);
  free(*io_table);
  *io_table = nullptr;
  return LUT_OK;
}
