// Candidate regions of a frame and their finger scores: a finger shows ridges, so the grey
// levels inside its box spread from dark to bright.
#include <algorithm>

#include "DTPR_SegmentSteps.h"

namespace {

// Score from the histogram of the quarter image as received (the median-filtered copy has lost
// most of the ridge contrast that the score measures). Returns -1 for no finger.
int fingerScore(const DTPR_Region& i_region, const unsigned char* i_quarter, int i_rows,
                int i_cols) {
  int l_x0 = 2 * i_region.m_minCol;
  int l_x1 = 2 * i_region.m_maxCol;
  int l_y0 = 2 * i_region.m_minRow;
  int l_y1 = 2 * i_region.m_maxRow;
  if (l_x1 - l_x0 < 43) {
    const int l_grow = (43 - (l_x1 - l_x0)) / 2;
    l_x0 = std::max(0, l_x0 - l_grow);
    l_x1 = std::min(i_cols - 1, l_x1 + l_grow);
  }
  if (l_y1 - l_y0 < 62) l_y1 = l_y0 + 62;
  if (l_y1 - l_y0 > 125) l_y1 = l_y0 + 125;
  l_y1 = std::min(i_rows - 1, l_y1);
  l_x1 = std::min(i_cols - 1, l_x1);

  int64_t l_histogram[254] = {};
  int64_t l_n = 0;
  for (int y = l_y0; y <= l_y1; ++y) {
    const unsigned char* l_row = i_quarter + (size_t)y * i_cols;
    for (int x = l_x0; x <= l_x1; ++x) {
      if (l_row[x] < 254) {
        ++l_histogram[l_row[x]];
        ++l_n;
      }
    }
  }
  if (l_n == 0) return -1;  // a box of background only is no finger
  const int64_t l_sixth = l_n / 6;
  int l_low = 0;
  for (int64_t l_sum = 0; l_low < 254; ++l_low) {
    l_sum += l_histogram[l_low];
    if (l_sum >= l_sixth) break;
  }
  int l_high = 253;
  for (int64_t l_sum = 0; l_high >= 0; --l_high) {
    l_sum += l_histogram[l_high];
    if (l_sum >= l_sixth) break;
  }
  int l_score = (l_high - l_low) + (255 - std::max(l_high, 200)) / 5;
  if (l_high > 249) l_score -= 10;
  // A rejected candidate keeps score 0 and never reaches the cap below: a flat patch of
  // 201 to 214 (score under 10, H below 215) would otherwise be counted as rejected and yet
  // score 100, the best finger of the frame, and never let the not-finger flag be set.
  if (l_low > 250 || l_score < 10) return -1;
  if (l_score > 84) ++l_score;
  if (l_low < 125 || l_high < 215 || l_score > 100) l_score = 100;
  return l_score;
}

}  // namespace

int DTPR_PickCandidates(const DTPR_Region* i_regions, int i_count, const unsigned char* i_quarter,
                        int i_rows, int i_cols, DTPR_Candidates* o_candidates) {
  o_candidates->m_count = 0;
  o_candidates->m_kept = 0;
  for (int i = 0; i < i_count && i < DTPR_MAX_CANDIDATES && i_regions[i].m_pixels >= 2; ++i) {
    if (i_regions[i].m_pixels > 100) o_candidates->m_items[o_candidates->m_count++] = i_regions[i];
  }
  DTPR_Region* l_items = o_candidates->m_items;
  std::stable_sort(
      l_items, l_items + o_candidates->m_count,
      [](const DTPR_Region& a, const DTPR_Region& b) { return a.m_meanCol < b.m_meanCol; });
  int l_rejected = 0;
  for (int i = 0; i < o_candidates->m_count; ++i) {
    const int l_score = fingerScore(l_items[i], i_quarter, i_rows, i_cols);
    l_items[i].m_score = l_score < 0 ? 0 : l_score;
    if (l_score < 0) ++l_rejected;
  }
  return l_rejected;
}

void DTPR_ScaleBoxesToQuarter(DTPR_Candidates* io_candidates, int i_rows, int i_cols,
                              int i_labelRows, int i_labelCols) {
  // c x (a - 1) / (label columns - 1) + 0.5, truncated; a one-pixel label axis stays as it is.
  auto scale = [](int i_v, int i_size, int i_labelSize) {
    return i_labelSize > 1 ? (int)((double)i_v * (i_size - 1) / (i_labelSize - 1) + 0.5) : i_v;
  };
  for (int i = 0; i < io_candidates->m_count; ++i) {
    DTPR_Region& r = io_candidates->m_items[i];
    if (r.m_score <= 0) continue;
    r.m_minCol = scale(r.m_minCol, i_cols, i_labelCols);
    r.m_maxCol = scale(r.m_maxCol, i_cols, i_labelCols);
    r.m_minRow = scale(r.m_minRow, i_rows, i_labelRows);
    r.m_maxRow = scale(r.m_maxRow, i_rows, i_labelRows);
  }
}
