// Region records of a label image and their size order.
#include <stdlib.h>

#include <algorithm>

#include "DTPR_Segmentation.h"

// Records are indexed by label, and i_labelCount includes background label 0, as in the value
// DTPR_Label returns.
int DTPR_BuildRegions(const uint16_t* i_labels, int i_rows, int i_cols, int i_labelCount,
                      DTPR_Region* o_regions) {
  // Coordinate sums pass 32 bits on large regions.
  int64_t* l_sums = (int64_t*)calloc((size_t)i_labelCount * 2, sizeof(int64_t));
  if (l_sums == nullptr) return DTPR_ERR_MEMORY;
  for (int l = 0; l < i_labelCount; ++l) {
    DTPR_Region& r = o_regions[l];
    r.m_label = l;
    r.m_pixels = 0;
    // Inverted bounds let the first pixel set both ends; a label without pixels keeps them.
    r.m_minCol = i_cols;
    r.m_minRow = i_rows;
    r.m_maxCol = -1;
    r.m_maxRow = -1;
    r.m_meanCol = 0;
    r.m_meanRow = 0;
    r.m_score = 0;
  }
  for (int y = 0; y < i_rows; ++y) {
    const uint16_t* l_row = i_labels + (size_t)y * i_cols;
    for (int x = 0; x < i_cols; ++x) {
      const int l = l_row[x];
      // Background pixels are skipped, so record 0 keeps a pixel count of zero.
      if (l == 0 || l >= i_labelCount) continue;
      DTPR_Region& r = o_regions[l];
      ++r.m_pixels;
      r.m_minCol = std::min(r.m_minCol, x);
      r.m_maxCol = std::max(r.m_maxCol, x);
      r.m_minRow = std::min(r.m_minRow, y);
      r.m_maxRow = std::max(r.m_maxRow, y);
      l_sums[2 * l] += x;
      l_sums[2 * l + 1] += y;
    }
  }
  for (int l = 1; l < i_labelCount; ++l) {
    DTPR_Region& r = o_regions[l];
    if (r.m_pixels == 0) continue;
    // The mean is truncated: columns 3, 4 and 4 sum to 11 and give 3.
    r.m_meanCol = (int)(l_sums[2 * l] / r.m_pixels);
    r.m_meanRow = (int)(l_sums[2 * l + 1] / r.m_pixels);
  }
  free(l_sums);
  return DTPR_OK;
}

// Equal sizes keep their label order, which makes the pairing in DTPR_MergeRegions repeatable.
// Afterwards the index no longer equals the label; only m_label links a record to its pixels.
void DTPR_SortBySize(DTPR_Region* io_regions, int i_count) {
  std::stable_sort(
      io_regions, io_regions + i_count,
      [](const DTPR_Region& a, const DTPR_Region& b) { return a.m_pixels > b.m_pixels; });
}
