// Contrast score of a detection frame: dark fingers lower the darkest row and column sums
// against the brightest ones, and with them the score.
#include <stdlib.h>

#include "DTPR_Segmentation.h"

namespace {

// Rates a frame by its brightness profiles: DTPR_ContrastScore sums the pixels of each row and
// column, profileStats relates the darkest sum of a profile to its brightest, and the mean of both
// ratios is shifted by a base taken from the number of grey levels. DTPR_CountGreyLevels supplies
// that number; below 50 levels it alone fixes the score.
struct ProfileStats {
  int64_t m_ratio;  // darkest sum against the brightest, in 1/10000
  int64_t m_count;  // profile entries near the darkest one that are close to it
};

// Sums can pass 32 bits on large images: everything here is 64-bit.
ProfileStats profileStats(const int64_t* i_sums, int i_n) {
  int l_minIndex = 0;
  int64_t l_min = i_sums[0];
  int64_t l_max = i_sums[0];
  for (int i = 1; i < i_n; ++i) {
    if (i_sums[i] < l_min) {
      l_min = i_sums[i];
      l_minIndex = i;
    }
    if (i_sums[i] > l_max) l_max = i_sums[i];
  }
  ProfileStats l_stats;
  // Rounded division: sums of 3000 and 8000 give 3750. An all-black profile has no brightest sum
  // to divide by and gets 1000.
  l_stats.m_ratio = l_max == 0 ? 1000 : (l_max / 2 + l_min * 10000) / l_max;
  l_stats.m_count = 0;
  // The window reaches 149 entries to each side of the first darkest one and is cut at the ends of
  // the profile.
  const int l_first = l_minIndex - 149 < 0 ? 0 : l_minIndex - 149;
  const int l_last = l_minIndex + 149 >= i_n ? i_n - 1 : l_minIndex + 149;
  for (int i = l_first; i <= l_last; ++i) {
    // Close means within the lowest third of the range. In a flat profile the range is 0 and
    // nothing passes the strict comparison, so the count can be 0 and must be tested before it is
    // used as a divisor.
    if (i_sums[i] - l_min < (l_max - l_min) / 3) ++l_stats.m_count;
  }
  return l_stats;
}

}  // namespace

int DTPR_CountGreyLevels(const unsigned char* i_image, int i_cols, int i_rows, int* o_darkest) {
  bool l_seen[256] = {};
  const int64_t l_pixels = (int64_t)i_cols * i_rows;
  for (int64_t i = 0; i < l_pixels; ++i) l_seen[i_image[i]] = true;
  int l_count = 0;
  int l_darkest = -1;
  for (int v = 0; v < 256; ++v) {
    if (!l_seen[v]) continue;
    if (l_darkest < 0) l_darkest = v;
    ++l_count;
  }
  *o_darkest = l_count < 2 ? 255 : l_darkest;
  return l_count;
}

int DTPR_ContrastScore(const unsigned char* i_image, int i_cols, int i_rows, int* o_score) {
  if (i_cols <= 0 || i_rows <= 0) return DTPR_ERR_ARGUMENT;
  int64_t* l_rowSums = (int64_t*)calloc((size_t)i_rows, sizeof(int64_t));
  int64_t* l_colSums = (int64_t*)calloc((size_t)i_cols, sizeof(int64_t));
  if (l_rowSums == nullptr || l_colSums == nullptr) {
    free(l_rowSums);
    free(l_colSums);
    return DTPR_ERR_MEMORY;
  }
  for (int y = 0; y < i_rows; ++y) {
    const unsigned char* l_row = i_image + (size_t)y * i_cols;
    int64_t l_sum = 0;
    for (int x = 0; x < i_cols; ++x) {
      l_sum += l_row[x];
      l_colSums[x] += l_row[x];
    }
    l_rowSums[y] = l_sum;
  }
  const ProfileStats l_rows = profileStats(l_rowSums, i_rows);
  const ProfileStats l_cols = profileStats(l_colSums, i_cols);
  free(l_rowSums);
  free(l_colSums);

  int l_darkest = 0;
  const int l_levels = DTPR_CountGreyLevels(i_image, i_cols, i_rows, &l_darkest);
  // With 50 or more levels the base is -200: ratios of 6000 and 7000 give 6500 - 200 = 6300, a
  // score of 630.
  const int64_t l_base = l_levels < 15 ? 300 : l_levels < 26 ? 100 : l_levels < 45 ? -100 : -200;
  int64_t l_s = l_base + (l_rows.m_ratio + l_cols.m_ratio) / 2;
  int64_t l_balance = 1000;
  if (l_rows.m_count != 0 && l_cols.m_count != 0) {
    const int64_t l_a = (l_rows.m_count * 1000 + l_cols.m_count / 2) / l_cols.m_count;
    const int64_t l_b = (l_cols.m_count * 1000 + l_rows.m_count / 2) / l_rows.m_count;
    l_balance = l_a < l_b ? l_a : l_b;
  }
  if (l_s >= 9841) {
    l_s += 160;
  } else if (l_s > 9800 && l_balance < 350) {
    l_s += 200;
  }
  *o_score = l_levels < 50 ? 1100 : (int)(l_s / 10);
  return DTPR_OK;
}
