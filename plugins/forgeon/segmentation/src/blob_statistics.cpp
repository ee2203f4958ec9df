// Per-component record: area, box with the pixels that set it, extreme points and centroids.
#include <stdlib.h>

#include <vector>

#include "Segmentation.h"

namespace {

// 2^20 lies beyond the coordinates of any image under that size, and the sum of two still fits an
// int.
const int g_i_far = 1048576;

// Every bound starts on its losing side, so a label's first pixel replaces them all.
void Start(SegmentBlob* o_blob, int i_index) {
  *o_blob = SegmentBlob{};
  o_blob->m_index = i_index;
  o_blob->m_minX = o_blob->m_minY = g_i_far;
  o_blob->m_maxX = o_blob->m_maxY = -g_i_far;
  o_blob->m_topLeft[0] = o_blob->m_topLeft[1] = g_i_far;
  o_blob->m_bottomRight[0] = o_blob->m_bottomRight[1] = -g_i_far;
  o_blob->m_topRight[0] = -g_i_far;
  o_blob->m_topRight[1] = g_i_far;
  o_blob->m_bottomLeft[0] = g_i_far;
  o_blob->m_bottomLeft[1] = -g_i_far;
}

void Set(int* o_point, int i_x, int i_y) {
  o_point[0] = i_x;
  o_point[1] = i_y;
}

// The box tests are strict and keep the first pixel in scan order on a tie; the corner tests
// accept equality and keep the last. Changing either comparison moves the recorded points.
void Add(SegmentBlob* io_b, int i_x, int i_y) {
  ++io_b->m_area;
  if (i_x < io_b->m_minX) io_b->m_minX = i_x, io_b->m_yAtMinX = i_y;
  if (i_y < io_b->m_minY) io_b->m_minY = i_y, io_b->m_xAtMinY = i_x;
  if (i_x > io_b->m_maxX) io_b->m_maxX = i_x, io_b->m_yAtMaxX = i_y;
  if (i_y > io_b->m_maxY) io_b->m_maxY = i_y, io_b->m_xAtMaxY = i_x;
  if (i_x + i_y <= io_b->m_topLeft[0] + io_b->m_topLeft[1]) Set(io_b->m_topLeft, i_x, i_y);
  if (i_x - i_y >= io_b->m_topRight[0] - io_b->m_topRight[1]) Set(io_b->m_topRight, i_x, i_y);
  if (i_y - i_x >= io_b->m_bottomLeft[1] - io_b->m_bottomLeft[0]) Set(io_b->m_bottomLeft, i_x, i_y);
  if (i_x + i_y >= io_b->m_bottomRight[0] + io_b->m_bottomRight[1])
    Set(io_b->m_bottomRight, i_x, i_y);
}

}  // namespace

void Segment_BlobStatistics(const int16_t* i_labels, SegmentBlob* o_blobs, int i_labelCount,
                            int i_rows, int i_cols) {
  if (i_labelCount <= 0) return;
  // 64-bit sums are needed: the x values of a 10000 x 10000 image add up to about 5e11.
  std::vector<int64_t> l_sumX(i_labelCount, 0), l_sumY(i_labelCount, 0);
  for (int l_k = 0; l_k < i_labelCount; ++l_k) Start(&o_blobs[l_k], l_k);
  for (int l_y = 0; l_y < i_rows; ++l_y) {
    const int16_t* l_row = i_labels + (int64_t)l_y * i_cols;
    for (int l_x = 0; l_x < i_cols; ++l_x) {
      const int l_k = l_row[l_x];
      // Labels without a record are skipped, which keeps the writes inside o_blobs.
      if (l_k < 0 || l_k >= i_labelCount) continue;
      Add(&o_blobs[l_k], l_x, l_y);
      l_sumX[l_k] += l_x;
      l_sumY[l_k] += l_y;
    }
  }
  for (int l_k = 0; l_k < i_labelCount; ++l_k) {
    SegmentBlob* l_b = &o_blobs[l_k];
    l_b->m_flag = SEGMENT_FLAG_CANDIDATE;
    // A label without pixels keeps its zero centre and means, and its width and height come out as
    // -2097151 from the starting bounds.
    if (l_b->m_area > 0) {
      // Adding half the area rounds to nearest: sum 13 over 7 pixels gives 16 / 7 = 2, where the
      // mean is 1.86.
      l_b->m_centreX = (int)((l_sumX[l_k] + l_b->m_area / 2) / l_b->m_area);
      l_b->m_centreY = (int)((l_sumY[l_k] + l_b->m_area / 2) / l_b->m_area);
      l_b->m_meanX = (double)l_sumX[l_k] / l_b->m_area;
      l_b->m_meanY = (double)l_sumY[l_k] / l_b->m_area;
    }
    l_b->m_centreIndex = l_b->m_centreY * i_cols + l_b->m_centreX;
    l_b->m_width = l_b->m_maxX - l_b->m_minX + 1;
    l_b->m_height = l_b->m_maxY - l_b->m_minY + 1;
    l_b->m_sizeDifference = abs(l_b->m_width - l_b->m_height);
  }
}
