// Grey-level statistics of a uniform patch, and the imbalance between its even and odd columns.
#include <stdint.h>

#include "region_clip.h"

namespace {

int64_t ColumnSum(const unsigned char* i_pixels, int i_step, const IQS_Region& i_r, int i_x) {
  int64_t l_sum = 0;
  for (int l_y = i_r.y; l_y < i_r.y + i_r.h; ++l_y) l_sum += i_pixels[(int64_t)l_y * i_step + i_x];
  return l_sum;
}

// Pairs of columns (x + 2k, x + 2k + 1) over an even x and width inside the image.
float ColumnImbalance(const unsigned char* i_pixels, int i_step, IQS_Region* io_r) {
  if (io_r->w <= 0 || io_r->h <= 0) return 0.0f;
  if (io_r->x % 2 != 0) ++io_r->x;
  if (io_r->w % 2 != 0) --io_r->w;
  if ((int64_t)io_r->x + io_r->w > i_step) io_r->w -= 2;  // the shift must not leave the image
  if (io_r->w <= 0 || io_r->h / 2 == 0) return 0.0f;
  float l_sum = 0.0f;
  for (int l_k = 0; l_k < io_r->w / 2; ++l_k) {
    const int64_t l_d = ColumnSum(i_pixels, i_step, *io_r, io_r->x + 2 * l_k) -
                        ColumnSum(i_pixels, i_step, *io_r, io_r->x + 2 * l_k + 1);
    l_sum += (float)l_d / (float)(io_r->h / 2);
  }
  return l_sum / (float)io_r->w;
}

}  // namespace

int IQS_PatchStatistics(const unsigned char* i_pixels, int i_step, int i_height,
                        IQS_Region* io_region, int i_kind, IQS_PatchStats* o_stats) {
  const bool l_negative = IQS_IsNegative(*io_region);
  *io_region = IQS_ClipRegion(*io_region, i_step, i_height);
  const IQS_Region l_r = *io_region;
  const int64_t l_n = (int64_t)l_r.w * l_r.h;
  if (l_n == 0 && !l_negative) return IQS_ERR_EMPTY;
  int64_t l_sum = 0;
  int l_min = 255, l_max = 0;
  const int l_counted = i_kind == IQS_PATCH_LIGHT ? 255 : 0;
  int64_t l_count = 0;
  for (int l_y = l_r.y; l_y < l_r.y + l_r.h; ++l_y)
    for (int l_x = l_r.x; l_x < l_r.x + l_r.w; ++l_x) {
      const int l_v = i_pixels[(int64_t)l_y * i_step + l_x];
      l_sum += l_v;
      if (l_v < l_min) l_min = l_v;
      if (l_v > l_max) l_max = l_v;
      if (l_v == l_counted) ++l_count;
    }
  // A region of negative size is empty here: zero sums over a divisor that stays positive.
  const int64_t l_divisor = l_n > 0 ? l_n : 1;
  const int64_t l_m = l_sum / l_divisor;
  double l_squares = 0.0;
  for (int l_y = l_r.y; l_y < l_r.y + l_r.h; ++l_y)
    for (int l_x = l_r.x; l_x < l_r.x + l_r.w; ++l_x) {
      const double l_d = (double)(i_pixels[(int64_t)l_y * i_step + l_x] - l_m);
      l_squares += l_d * l_d;
    }
  o_stats->m_mean = (float)((double)l_sum / (double)l_divisor);
  o_stats->m_min = l_min;
  o_stats->m_max = l_max;
  o_stats->m_variance = (float)(l_squares / (double)l_divisor);
  o_stats->m_percentage = (float)(100.0 * (double)l_count / (double)l_divisor);
  o_stats->m_columnImbalance = ColumnImbalance(i_pixels, i_step, io_region);
  return 0;
}
