/*
 * Reduces a black image to a small grid in two steps, sampling and then smoothing in place; a
 * sampling error ends it before the grid is read.
 */
#include "BlackImageReduce.h"

int BlackImage_Reduce(int i_width, int i_height, int i_gridWidth, int i_gridHeight,
                      int i_blockWidth, int i_blockHeight, const unsigned char* i_black,
                      unsigned char* o_grid) {
  // Divisors of 1 make the step one whole block.
  const int l_rc = BlackImage_Resample(i_black, o_grid, i_width, i_height, i_blockWidth,
                                       i_blockHeight, i_gridWidth, i_gridHeight, 1, 1, 0);
  if (l_rc != BLACKIMAGE_OK) return l_rc;
  return BlackImage_SmoothSpikes(o_grid, o_grid, i_gridWidth, i_gridHeight,
                                 BLACKIMAGE_SPIKE_THRESHOLD);
}
