// Uncentred normalised correlation with a 41 x 41 white template carrying a black cross three
// pixels wide through its centre.
#include <math.h>
#include <stdint.h>

#include "CalibrationTarget.h"

namespace {

const int g_i_size = 41;
const int g_i_half = 20;

bool OnCross(int i_v) { return i_v >= 19 && i_v <= 21; }

// First and last window origin on one axis.
void Origins(int i_start, int i_extent, int64_t* o_first, int64_t* o_last) {
  *o_first = (int64_t)i_start - 40 < 0 ? 0 : (int64_t)i_start - 40;
  *o_last = (int64_t)i_start + 40 >= i_extent ? (int64_t)i_extent - 42 : i_start;
}

}  // namespace

int Calibration_RefineByCorrelation(float i_threshold, const unsigned char* i_image, int i_cols,
                                    int i_rows, int i_x, int i_y, int* o_x, int* o_y) {
  // Only the light part of the template weighs: template . window = 255 (window sum - cross).
  const double l_templateNorm = 255.0 * sqrt((double)(g_i_size * g_i_size - (6 * g_i_size - 9)));
  int64_t l_x0, l_x1, l_y0, l_y1;
  Origins(i_x, i_cols, &l_x0, &l_x1);
  Origins(i_y, i_rows, &l_y0, &l_y1);
  double l_best = -1.0;
  bool l_scored = false;
  for (int64_t l_oy = l_y0; l_oy <= l_y1; ++l_oy)
    for (int64_t l_ox = l_x0; l_ox <= l_x1; ++l_ox) {
      int64_t l_light = 0, l_squares = 0;
      for (int l_r = 0; l_r < g_i_size; ++l_r) {
        const unsigned char* l_row = i_image + (l_oy + l_r) * i_cols + l_ox;
        for (int l_c = 0; l_c < g_i_size; ++l_c) {
          const int l_v = l_row[l_c];
          l_squares += l_v * l_v;
          if (!OnCross(l_r) && !OnCross(l_c)) l_light += l_v;
        }
      }
      const double l_score =
          l_squares == 0 ? 0.0
                         : 255.0 * (double)l_light / (l_templateNorm * sqrt((double)l_squares));
      if (l_score > l_best) {
        l_best = l_score;
        *o_x = (int)(l_ox + g_i_half);
        *o_y = (int)(l_oy + g_i_half);
      }
      l_scored = true;
    }
  return l_scored && l_best > (double)i_threshold ? 1 : 0;
}
