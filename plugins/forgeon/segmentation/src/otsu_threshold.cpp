// Two-class threshold by the smallest summed within-class scatter.
#include <math.h>

#include "Segmentation.h"

namespace {

// Scatter of the bins [i_start, i_end): sum of v^2 h - (sum of v h)^2 / n; 0 when empty.
double ClassScatter(const int i_bins[256], int i_start, int i_end) {
  double l_n = 0.0, l_s1 = 0.0, l_s2 = 0.0;
  for (int l_v = i_start; l_v < i_end; ++l_v) {
    const double l_h = (double)i_bins[l_v];
    l_n += l_h;
    l_s1 += (double)l_v * l_h;
    l_s2 += (double)l_v * (double)l_v * l_h;
  }
  if (l_n == 0.0) return 0.0;
  return l_s2 - l_s1 * l_s1 / l_n;
}

}  // namespace

int Segment_OtsuThreshold(const unsigned char* i_pixels, int64_t i_count) {
  if (i_pixels == nullptr || i_count <= 0) return 0;
  int l_bins[256];
  Segment_Histogram(i_pixels, i_count, l_bins);
  int l_first = 0, l_last = 255;
  while (l_bins[l_first] == 0) ++l_first;
  while (l_bins[l_last] == 0) --l_last;
  double l_best = INFINITY;
  int l_threshold = l_first;
  for (int l_t = l_first; l_t <= l_last; ++l_t) {
    const double l_score = ClassScatter(l_bins, 0, l_t) + ClassScatter(l_bins, l_t, 256);
    if (l_score < l_best) {
      l_best = l_score;
      l_threshold = l_t;
    }
  }
  return l_threshold;
}
