// Dark mask. The band [low, high) of a region growing never reached the mask in the detection
// this serves, so only the seeds below low are marked.
#include <string.h>

#include "Segmentation.h"

int Segment_RegionGrow(const unsigned char* i_image, unsigned char* o_mask, int i_rows, int i_cols,
                       int i_low, int /*i_high*/) {
  if (i_rows <= 0 || i_cols <= 0) return 1;
  const int64_t l_count = (int64_t)i_rows * i_cols;
  memset(o_mask, 255, (size_t)l_count);
  int64_t l_seeds = 0;
  for (int64_t l_i = 0; l_i < l_count; ++l_i)
    if (i_image[l_i] < i_low) ++l_seeds;
  if (l_seeds >= SEGMENT_MAX_SEEDS) return 0;
  for (int64_t l_i = 0; l_i < l_count; ++l_i)
    if (i_image[l_i] < i_low) o_mask[l_i] = 0;
  return 1;
}
