// Placement indicators: a finger cut by an edge of the sensor (0 left, 1 right, 2 top,
// 3 bottom), fingers pressed together or spread unevenly (4), a hand shifted to one side (5).
#include <math.h>
#include <stdlib.h>

#include "DTPR_SegmentSteps.h"
#include "qmx.h"

namespace {

// Judges the placement of the hand from the scored candidates and the quarter image.
// DTPR_ComputeIndicators averages the kept candidates, runs edgeTests on the larger or better
// scored ones and measures the gaps between neighbours on distance maps. The order matters: flag 4
// may withdraw the side flags 0 and 1, and only while it is clear can flag 5 replace them.
// Candidate boxes must already be in quarter-image coordinates.
bool isDark(unsigned char v) { return v < 254; }

// Counters of one candidate's edge tests; they run on from one test to the next.
struct EdgeCounts {
  // Dark pixels on the outermost line of the image.
  int64_t m_d1 = 0;
  // Dark pixels on the line next to it.
  int64_t m_d2 = 0;
  // Grey levels of the m_d1 pixels only.
  int64_t m_sum = 0;
};

void addPixel(EdgeCounts& io, unsigned char i_first, unsigned char i_second) {
  if (isDark(i_first)) {
    ++io.m_d1;
    io.m_sum += i_first;
  }
  io.m_d2 += isDark(i_second);
}

bool darkEdge(const EdgeCounts& i, double i_limit, bool i_inclusive) {
  // Without a dark pixel on the outermost line there is no contact, and the mean below would
  // divide by zero.
  if (i.m_d1 == 0) return false;
  const int64_t l_half = (i.m_d1 + i.m_d2) / 2;
  // The inclusive form compares the exact half, the other a truncated one: counts 7 and 6 give 6.5
  // or 6, so a limit of 6.2 passes only the inclusive form.
  const bool l_long = i_inclusive ? (double)(i.m_d1 + i.m_d2) / 2.0 >= i_limit : l_half > i_limit;
  return l_long && i.m_sum / i.m_d1 < 246;
}

// The finger's joints show as dips of the dark-pixel profile along its rows: then it is whole.
bool jointsShow(const unsigned char* i_image, int i_cols, const DTPR_Region& r) {
  // Difference of the end rows, so the box has l_len + 1 rows and the arrays need that many
  // entries.
  const int l_len = r.m_maxRow - r.m_minRow;
  if (l_len < 20) return false;
  int* p = (int*)calloc((size_t)l_len + 1, sizeof(int));
  bool* l_dip = (bool*)calloc((size_t)l_len + 1, sizeof(bool));
  bool l_joints = false;
  // A failed allocation reads as no joints, which leaves the bottom indicator to the edge test.
  if (p != nullptr && l_dip != nullptr) {
    for (int k = 0; k <= l_len; ++k) {
      const unsigned char* l_row = i_image + (size_t)(r.m_minRow + k) * i_cols;
      for (int x = r.m_minCol; x <= r.m_maxCol; ++x) p[k] += isDark(l_row[x]);
    }
    // Smoothing in place works because entry k reads only itself and later entries, which are not
    // yet overwritten.
    for (int k = 0; k <= l_len - 10; ++k) {
      int l_sum = 0;
      for (int i = 0; i <= 10; ++i) l_sum += p[k + i];
      p[k] = l_sum / 10;
    }
    int l_following = 0;
    for (int k = 10; k <= l_len - 10; ++k) {
      l_dip[k] = p[k] < p[k - 10] && p[k] < p[k + 10];
      // Counts dips that directly follow another, so a run of four gives 3 and is enough. At k =
      // 10 the entry before is still false from calloc.
      l_following += l_dip[k] && l_dip[k - 1];
    }
    l_joints = l_following > 2;
  }
  free(p);
  free(l_dip);
  return l_joints;
}

void edgeTests(const unsigned char* i_image, int i_rows, int i_cols, const DTPR_Region& r,
               int* io_ind) {
  const unsigned char* img = i_image;
  const int w = r.m_maxCol - r.m_minCol;
  // The side tests cover only the top of the box, 1.5 widths down: with w = 40 and a first row of
  // 100 they end at row 160, or earlier where the box ends.
  const int l_yEnd = (int)(r.m_minRow + 1.5 * w) < r.m_maxRow ? (int)(r.m_minRow + 1.5 * w)
                                                              : r.m_maxRow;
  EdgeCounts e;
  // A flag already set by another candidate is not tested again, as a negative result would erase
  // it.
  if (!io_ind[1] && r.m_maxCol > i_cols - 10) {
    for (int y = r.m_minRow; y <= l_yEnd; ++y) {
      addPixel(e, img[(size_t)y * i_cols + i_cols - 1], img[(size_t)y * i_cols + i_cols - 2]);
    }
    // For 60 rows the truncated half of both counts must exceed 36.
    io_ind[1] = darkEdge(e, 0.6 * (l_yEnd - r.m_minRow), false);
  }
  if (!io_ind[0] && r.m_minCol < 10) {
    for (int y = r.m_minRow; y <= l_yEnd; ++y) {
      addPixel(e, img[(size_t)y * i_cols], img[(size_t)y * i_cols + 1]);
    }
    io_ind[0] = darkEdge(e, 0.6 * (l_yEnd - r.m_minRow), true);
  }
  if (!io_ind[3] && r.m_maxRow > i_rows - 10) {
    for (int x = r.m_minCol; x <= r.m_maxCol; ++x) {
      addPixel(e, img[(size_t)(i_rows - 1) * i_cols + x], img[(size_t)(i_rows - 2) * i_cols + x]);
    }
    io_ind[3] = !jointsShow(i_image, i_cols, r) && darkEdge(e, 0.4 * w, false);
  }
  if (!io_ind[2] && r.m_minRow < 10) {
    for (int x = r.m_minCol; x <= r.m_maxCol; ++x) addPixel(e, img[x], img[(size_t)i_cols + x]);
    io_ind[2] = darkEdge(e, 0.4 * w, false);
  }
}

// Distance (8-bit) of every label-image pixel to the candidate's region.
int distanceToRegion(const DTPR_LabelView* v, const DTPR_Region& r, unsigned char* o_map,
                     unsigned char* o_distance) {
  const int64_t l_pixels = (int64_t)v->m_rows * v->m_cols;
  // Labels with the same m_join value form one region, so distances are measured to the whole
  // group.
  const int l_region = v->m_join[r.m_label];
  for (int64_t i = 0; i < l_pixels; ++i) {
    const int l = v->m_labels[i];
    // The transform measures towards zeros, hence 0 inside the region. Pixel labels are checked
    // against m_labelCount before they index m_join.
    o_map[i] = l != 0 && l < v->m_labelCount && v->m_join[l] == l_region ? 0 : 1;
  }
  Ipp32s l_metrics[3];
  const IppiSize l_size = {v->m_cols, v->m_rows};
  if (ippiGetDistanceTransformMask_32s(5, ippiNormL2, l_metrics) != 0 ||
      ippiDistanceTransform_5x5_8u_C1R(o_map, v->m_cols, o_distance, v->m_cols, l_size,
                                       l_metrics) != 0) {
    return DTPR_ERR_SEGMENTATION;
  }
  return DTPR_OK;
}

// Smallest gap between neighbouring kept candidates, 500 when none counts.
int smallestGap(const DTPR_Candidates* i_c, const int* i_kept, int i_nKept, const DTPR_LabelView* v,
                int* o_gap) {
  *o_gap = 500;
  if (i_nKept < 2 || v->m_labels == nullptr) return DTPR_OK;
  const size_t l_pixels = (size_t)v->m_rows * v->m_cols;
  unsigned char* l_map = (unsigned char*)malloc(l_pixels);
  unsigned char* l_dist = (unsigned char*)malloc(l_pixels * (size_t)i_nKept);
  int l_rc = l_map != nullptr && l_dist != nullptr ? DTPR_OK : DTPR_ERR_MEMORY;
  for (int k = 0; k < i_nKept && l_rc == DTPR_OK; ++k) {
    l_rc = distanceToRegion(v, i_c->m_items[i_kept[k]], l_map, l_dist + l_pixels * k);
  }
  for (int j = 0; j + 1 < i_nKept && l_rc == DTPR_OK; ++j) {
    const unsigned char* a = l_dist + l_pixels * j;
    const unsigned char* b = l_dist + l_pixels * (j + 1);
    int l_gap = 1 << 30;
    for (size_t i = 0; i < l_pixels; ++i) {
      // Each half is truncated, so the gap is roughly half the distance: regions 12 apart give 6
      // at distances 6 and 6, but 5 at 5 and 7.
      const int g = (a[i] >> 1) + (b[i] >> 1);
      if (g < l_gap) l_gap = g;
    }
    // The pair counts when the candidate table's entries j and j + 1 are both fingers.
    if (j + 1 < i_c->m_count && i_c->m_items[j].m_score > 0 && i_c->m_items[j + 1].m_score > 0 &&
        l_gap < *o_gap) {
      *o_gap = l_gap;
    }
  }
  free(l_map);
  free(l_dist);
  return l_rc;
}

}  // namespace

int DTPR_ComputeIndicators(DTPR_Context* io_context, const DTPR_Candidates* i_candidates,
                           const unsigned char* i_quarter, int i_rows, int i_cols,
                           const DTPR_LabelView* i_labels) {
  int* ind = io_context->m_indicators;
  for (int i = 0; i < DTPR_INDICATORS; ++i) ind[i] = 0;
  int l_kept[DTPR_MAX_CANDIDATES];
  int l_n = 0;
  for (int i = 0; i < i_candidates->m_count; ++i) {
    // DTPR_PickCandidates sorted the candidates from left to right; l_kept keeps that order, on
    // which the neighbour pairs and the outermost fingers below depend.
    if (i_candidates->m_items[i].m_score > 0) l_kept[l_n++] = i;
  }
  if (l_n == 0) return DTPR_OK;
  double l_meanPixels = 0;
  double l_meanWidth = 0;
  for (int k = 0; k < l_n; ++k) {
    const DTPR_Region& r = i_candidates->m_items[l_kept[k]];
    l_meanPixels += r.m_pixels;
    l_meanWidth += r.m_maxCol - r.m_minCol;
  }
  l_meanPixels /= l_n;
  l_meanWidth /= l_n;
  double l_spread = 0;
  for (int k = 0; k < l_n; ++k) {
    const DTPR_Region& r = i_candidates->m_items[l_kept[k]];
    l_spread += fabs((r.m_maxCol - r.m_minCol) - l_meanWidth);
  }
  // Mean deviation relative to the mean width: widths 30 and 70 give 40 / (2 x 50) = 0.4, above
  // the 0.28 used below.
  const double l_dispersion = l_meanWidth > 0 ? l_spread / (l_n * l_meanWidth) : 0;
  for (int k = 0; k < l_n; ++k) {
    const DTPR_Region& r = i_candidates->m_items[l_kept[k]];
    // Leaves out candidates that are both weak and small, at most 60 percent of the mean pixel
    // count.
    if (r.m_score >= 25 || r.m_pixels > 0.6 * l_meanPixels) {
      edgeTests(i_quarter, i_rows, i_cols, r, ind);
    }
  }
  int l_gap = 500;
  const int l_rc = smallestGap(i_candidates, l_kept, l_n, i_labels, &l_gap);
  if (l_rc != DTPR_OK) return l_rc;
  // A small gap needs two kept fingers; uneven widths count only when fewer fingers than expected
  // were kept.
  if ((l_n >= 2 && l_gap <= 10) || (l_n < io_context->m_fingerCount && l_dispersion > 0.28)) {
    ind[4] = 1;
    if (ind[0] && ind[1]) ind[0] = ind[1] = ind[4] = 0;
  }
  if (ind[0] || ind[1]) {
    const DTPR_Region& l_left = i_candidates->m_items[l_kept[0]];
    const DTPR_Region& l_right = i_candidates->m_items[l_kept[l_n - 1]];
    // Free space on the side opposite the cut. Twice the label columns is about the quarter
    // image's width: with 200 columns and a right box edge at 380 the margin is 20, within the
    // limit of 29.
    const int l_margin = ind[0] && ind[1] ? 0
                         : ind[0]         ? 2 * i_labels->m_cols - l_right.m_maxCol
                                          : l_left.m_minCol;
    if (l_margin <= 29 && !ind[4]) {
      ind[5] = 1;
      ind[0] = ind[1] = 0;
    }
  }
  return DTPR_OK;
}
