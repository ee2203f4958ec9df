// Merging of the pieces of one finger (one above the other) and pruning of small or flat
// regions, each region against every smaller one.
#include <stdlib.h>

#include <algorithm>

#include "DTPR_SegmentSteps.h"

namespace {

int joinRoot(int* io_join, int i_label) {
  while (io_join[i_label] != i_label) i_label = io_join[i_label];
  return i_label;
}

// Width over height in integer division; 0 for a region one row high.
int aspect(const DTPR_Region& r) {
  const int l_height = r.m_maxRow - r.m_minRow;
  return l_height == 0 ? 0 : (r.m_maxCol - r.m_minCol) / l_height;
}

void merge(DTPR_Region& io_a, DTPR_Region& io_b, int* io_join) {
  const int l_rootA = joinRoot(io_join, io_a.m_label);
  const int l_rootB = joinRoot(io_join, io_b.m_label);
  const int l_label = std::min(l_rootA, l_rootB);
  io_join[l_rootA] = l_label;
  io_join[l_rootB] = l_label;
  io_a.m_label = io_b.m_label = l_label;
  const int l_minCol = std::min(io_a.m_minCol, io_b.m_minCol);
  const int l_maxCol = std::max(io_a.m_maxCol, io_b.m_maxCol);
  const int l_minRow = std::min(io_a.m_minRow, io_b.m_minRow);
  const int l_maxRow = std::max(io_a.m_maxRow, io_b.m_maxRow);
  for (DTPR_Region* r : {&io_a, &io_b}) {
    r->m_minCol = l_minCol;
    r->m_maxCol = l_maxCol;
    r->m_minRow = l_minRow;
    r->m_maxRow = l_maxRow;
  }
  const int64_t l_total = (int64_t)io_a.m_pixels + io_b.m_pixels;
  const int l_meanCol =
      (int)(((int64_t)io_a.m_meanCol * io_a.m_pixels + (int64_t)io_b.m_meanCol * io_b.m_pixels) /
            l_total);
  const int l_meanRow =
      (int)(((int64_t)io_a.m_meanRow * io_a.m_pixels + (int64_t)io_b.m_meanRow * io_b.m_pixels) /
            l_total);
  DTPR_Region& l_upper = io_b.m_meanRow < io_a.m_meanRow ? io_b : io_a;
  DTPR_Region& l_other = &l_upper == &io_a ? io_b : io_a;
  l_upper.m_meanCol = l_meanCol;
  l_upper.m_meanRow = l_meanRow;
  l_upper.m_pixels = (int)l_total;
  l_other.m_pixels = 0;
}

}  // namespace

void DTPR_MergeRegions(DTPR_Region* io_regions, int i_count, int* io_join) {
  for (int i = 0; i < i_count; ++i) {
    DTPR_Region& r0 = io_regions[i];
    for (int j = i + 1; j < i_count && r0.m_pixels > 0; ++j) {
      DTPR_Region& r1 = io_regions[j];
      // A flat strip along the top edge is no finger, whatever follows it: the later region may
      // be discarded already (the background's record, with no pixels, always comes last).
      if (r0.m_maxCol - r0.m_minCol > 20 && r0.m_maxRow - r0.m_minRow < 15 && r0.m_meanRow < 15) {
        r0.m_pixels = 0;
        break;
      }
      if (r1.m_pixels == 0) continue;
      const int l_dx = abs(r0.m_meanCol - r1.m_meanCol);
      const int l_dy = abs(r0.m_meanRow - r1.m_meanRow);
      if (l_dx >= 20) continue;
      const bool l_shapes = l_dy > 100 && aspect(r0) < 1 && aspect(r1) >= 2;
      if (r0.m_pixels > 300 && r1.m_pixels < 100 && l_shapes) {
        r1.m_pixels = 0;
      } else if (r1.m_pixels > 300 && r0.m_pixels < 100 && l_shapes) {
        r0.m_pixels = 0;
      } else if (r0.m_pixels > 0 && r1.m_pixels > 0) {
        DTPR_Region& l_larger = r1.m_pixels > r0.m_pixels ? r1 : r0;
        DTPR_Region& l_smaller = &l_larger == &r0 ? r1 : r0;
        if (l_larger.m_pixels / l_smaller.m_pixels > 4) l_smaller.m_pixels = 0;
      }
      if (r0.m_pixels == 0 || r1.m_pixels == 0) continue;
      if (l_dy < 50) {
        merge(r0, r1, io_join);
      } else if (r0.m_pixels > 50 && r1.m_pixels > 50) {
        (r1.m_meanRow >= r0.m_meanRow ? r1 : r0).m_pixels = 0;
      }
    }
  }
}
