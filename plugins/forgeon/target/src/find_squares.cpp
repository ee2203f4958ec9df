// First target-to-raw homography from the corners of the two solid squares.
#include <stddef.h>
#include <vector>

#include "CalibrationTarget.h"

namespace {

// The square's model corners with the raw points Calibration_OrderSquareCorners chose.
void AddCorners(const float* i_square, const SegmentBlob& i_b, CalibrationMatch* o_m) {
  const double l_cx = i_square[0], l_cy = i_square[1], l_h = i_square[2] / 2.0f;
  // Same order as the model corners below: entry k of one is paired with entry k of the other. The
  // fields hold the roles set by the ordering step, not positions in the raw image.
  const int* l_raw[4] = {i_b.m_topLeft, i_b.m_topRight, i_b.m_bottomLeft, i_b.m_bottomRight};
  const double l_t[4][2] = {{l_cx - l_h, l_cy - l_h},
                            {l_cx + l_h, l_cy - l_h},
                            {l_cx - l_h, l_cy + l_h},
                            {l_cx + l_h, l_cy + l_h}};
  for (int l_i = 0; l_i < 4; ++l_i)
    o_m[l_i] = {l_t[l_i][0], l_t[l_i][1], (double)l_raw[l_i][0], (double)l_raw[l_i][1]};
}

}  // namespace

int Calibration_FindSquares(const unsigned char* i_image, int i_cols, int i_rows, double o_H[9]) {
  const size_t l_count = (size_t)i_cols * i_rows;
  const int l_threshold = Segment_OtsuThreshold(i_image, (int64_t)l_count);
  std::vector<unsigned char> l_mask(l_count);
  // An Otsu level of 100 gives the limits 100 and 164.
  Segment_RegionGrow(i_image, l_mask.data(), i_rows, i_cols, l_threshold, l_threshold + 64);
  // Opening removes dark shapes too thin to hold a 9 x 9 square, which would otherwise be labelled
  // or join a square to its surroundings.
  Calibration_OpenMask(l_mask.data(), i_cols, i_rows, 9);
  std::vector<int16_t> l_labels(l_count);
  const int l_labelCount =
      Segment_LabelComponents(l_mask.data(), l_labels.data(), i_rows, i_cols, l_threshold);
  std::vector<SegmentBlob> l_blobs(l_labelCount);
  Segment_BlobStatistics(l_labels.data(), l_blobs.data(), l_labelCount, i_rows, i_cols);

  float l_squares[6];
  if (Calibration_GetSquares(l_squares) != 0) return 0;
  int l_big = 0, l_small = 0;
  // Must run before AddCorners, since it rewrites the corner fields that AddCorners reads.
  if (!Calibration_OrderSquareCorners(l_blobs.data(), l_labelCount, &l_big, &l_small)) return 0;
  CalibrationMatch l_m[8];
  AddCorners(l_squares, l_blobs[l_big], l_m);
  AddCorners(l_squares + 3, l_blobs[l_small], l_m + 4);
  // Two squares give eight correspondences, four corners each; a fit status other than OK counts
  // as not found.
  return Calibration_FitHomography(l_m, 8, o_H) == CALIBRATION_FIT_OK ? 1 : 0;
}
