/*
 * Counts how often each byte value occurs, clearing the bins first.
 */
#include <string.h>

#include "Segmentation.h"

void Segment_Histogram(const unsigned char* i_pixels, int64_t i_count, int o_bins[256]) {
  memset(o_bins, 0, 256 * sizeof(int));
  for (int64_t l_i = 0; l_i < i_count; ++l_i) ++o_bins[i_pixels[l_i]];
}
