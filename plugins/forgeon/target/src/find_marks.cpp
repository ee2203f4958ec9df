// Cross candidates: dark blobs of a cross's raw size, centred by intensity and then by the
// correlation search.
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <cmath>
#include <new>
#include <vector>

#include "CalibrationTarget.h"

// Finds the dark blobs that may be crosses and settles a position for each. The grey image becomes
// a dark and light mask, whose labelled regions are sized so that only boxes of a cross's shape
// stay candidates. A candidate's centroid is first weighted by grey level, then starts the
// template search, which either replaces it or rejects the record. The flag carries the decision
// from step to step, so the filter must run before both refinements.
void Calibration_FilterMarks(SegmentBlob* io_b, int i_count) {
  for (int l_i = 0; l_i < i_count; ++l_i) {
    // A box 45 wide and 65 high gives 1.44 and passes; 60 by 60 gives 1.0 and fails.
    const float l_ratio = (float)io_b[l_i].m_height / (float)io_b[l_i].m_width;
    const bool l_keep = std::fabs(l_ratio - 1.45f) <= 0.2f && io_b[l_i].m_width <= 65 &&
                        io_b[l_i].m_height >= 45 && io_b[l_i].m_height <= 80;
    io_b[l_i].m_flag = l_keep ? SEGMENT_FLAG_CANDIDATE : SEGMENT_FLAG_REJECTED;
  }
}

void Calibration_WeightedCentroids(const unsigned char* i_image, int i_cols, SegmentBlob* io_b,
                                   int i_count) {
  for (int l_i = 0; l_i < i_count; ++l_i) {
    SegmentBlob& l_b = io_b[l_i];
    if (l_b.m_flag != SEGMENT_FLAG_CANDIDATE) continue;
    double l_w = 0, l_x = 0, l_y = 0;
    for (int l_r = l_b.m_minY; l_r <= l_b.m_maxY; ++l_r)
      for (int l_c = l_b.m_minX; l_c <= l_b.m_maxX; ++l_c) {
        // Light pixels weigh most, so the mean leans away from the dark strokes.
        const double l_v = i_image[(size_t)l_r * i_cols + l_c];
        l_w += l_v;
        l_x += l_c * l_v;
        l_y += l_r * l_v;
      }
    if (l_w == 0.0) continue;  // an all-black box keeps its plain centroid
    l_b.m_meanX = l_x / l_w;
    l_b.m_meanY = l_y / l_w;
  }
}

int Calibration_FindMarks(const unsigned char* i_image, int i_cols, int i_rows,
                          SegmentBlob** o_blobs, int* o_count) {
  *o_blobs = nullptr;
  *o_count = 0;
  const size_t l_count = (size_t)i_cols * i_rows;
  const int l_threshold = Segment_OtsuThreshold(i_image, (int64_t)l_count) + 64;
  std::vector<unsigned char> l_mask(l_count);
  // An Otsu level of 100 gives the limits 148 and 180.
  Segment_RegionGrow(i_image, l_mask.data(), i_rows, i_cols, l_threshold - 16, l_threshold + 16);
  Calibration_CloseMask(l_mask.data(), i_cols, i_rows, 7);
  std::vector<int16_t> l_labels(l_count);
  const int l_labelCount =
      Segment_LabelComponents(l_mask.data(), l_labels.data(), i_rows, i_cols, 127);
  SegmentBlob* l_blobs = (SegmentBlob*)malloc(sizeof(SegmentBlob) * (size_t)l_labelCount);
  if (l_blobs == nullptr) return -1;
  Segment_BlobStatistics(l_labels.data(), l_blobs, l_labelCount, i_rows, i_cols);
  Calibration_FilterMarks(l_blobs, l_labelCount);
  Calibration_WeightedCentroids(i_image, i_cols, l_blobs, l_labelCount);
  for (int l_i = 0; l_i < l_labelCount; ++l_i) {
    SegmentBlob& l_b = l_blobs[l_i];
    if (l_b.m_flag == SEGMENT_FLAG_REJECTED) continue;
    int l_x = 0, l_y = 0;
    // The window centre can end up to 20 pixels either side of this rounded start.
    if (Calibration_RefineByCorrelation(0.94f, i_image, i_cols, i_rows, (int)(l_b.m_meanX + 0.5),
                                        (int)(l_b.m_meanY + 0.5), &l_x, &l_y)) {
      l_b.m_meanX = l_x;
      l_b.m_meanY = l_y;
    } else {
      // The record stays in the array, so indices still equal labels.
      l_b.m_flag = SEGMENT_FLAG_REJECTED;
    }
  }
  *o_blobs = l_blobs;
  *o_count = l_labelCount;
  return 0;
}
