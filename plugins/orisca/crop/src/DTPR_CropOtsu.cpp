// Otsu's two-class threshold of the filtered quarter image.
#include "DTPR_Crop.h"

namespace {
// Class sizes are scaled down so that their product stays small beside the squared means.
const double g_d_classScale = 1.0 / 150000.0;
}  // namespace

int DTPR_CropOtsuThreshold(const unsigned char* i_image, int64_t i_pixels) {
  int64_t l_histogram[256] = {};
  int64_t l_sum = 0;
  for (int64_t i = 0; i < i_pixels; ++i) {
    ++l_histogram[i_image[i]];
    l_sum += i_image[i];
  }
  int l_threshold = -1;
  double l_best = 0.0;
  int64_t l_below = 0;     // pixels below t
  int64_t l_belowSum = 0;  // and the sum of their values
  for (int t = 1; t <= 254; ++t) {
    l_below += l_histogram[t - 1];
    l_belowSum += (int64_t)(t - 1) * l_histogram[t - 1];
    const int64_t l_above = i_pixels - l_below;
    if (l_below == 0 || l_above == 0) continue;
    const double l_meanBelow = (double)l_belowSum / (double)l_below;
    const double l_meanAbove = (double)(l_sum - l_belowSum) / (double)l_above;
    const double l_gap = l_meanBelow - l_meanAbove;
    const double l_variance =
        ((double)l_below * g_d_classScale) * ((double)l_above * g_d_classScale) * l_gap * l_gap;
    if (l_variance > l_best) {
      l_best = l_variance;
      l_threshold = t;
    }
  }
  if (l_threshold >= 0) return l_threshold;
  return i_pixels > 0 ? (int)(l_sum / i_pixels / 2) : 0;
}
