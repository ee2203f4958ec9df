// Matching of cross candidates to the target's crosses in target coordinates.
#include <stddef.h>
#include <math.h>
#include <stdlib.h>

#include "CalibrationTarget.h"

// Projects each remaining candidate into target coordinates and pairs it with the closest cross,
// giving the correspondences for a later fit. Two candidates may choose the same cross: both pairs
// are kept and its counter rises by two. The counters are added to, not cleared, so the caller
// sets their starting values.
int Calibration_MatchMarks(const SegmentBlob* i_b, int i_count, const double i_rawToTarget[9],
                           const float i_points[][2], int i_pointCount,
                           CalibrationMatch** o_matches, int* o_matchCount, int* io_counters) {
  *o_matchCount = 0;
  *o_matches =
      (CalibrationMatch*)malloc(sizeof(CalibrationMatch) * (size_t)(i_count > 0 ? i_count : 1));
  if (*o_matches == nullptr) return -1;
  GeometryModel l_inverse{};
  for (int l_i = 0; l_i < 9; ++l_i) l_inverse.H[l_i] = i_rawToTarget[l_i];
  for (int l_i = 0; l_i < i_count; ++l_i) {
    if (i_b[l_i].m_flag != SEGMENT_FLAG_CANDIDATE) continue;
    double l_x, l_y;
    GeometryLib_ApplyHomography(&l_inverse, i_b[l_i].m_meanX, i_b[l_i].m_meanY, &l_x, &l_y);
    double l_best = 110.0;
    int l_chosen = -1;
    for (int l_p = 0; l_p < i_pointCount; ++l_p) {
      const double l_d = hypot(l_x - i_points[l_p][0], l_y - i_points[l_p][1]);
      // Ties keep the earlier point, and a NaN distance is never accepted.
      if (!(l_d < l_best)) continue;
      // The count moves along with the choice: a point at 80 loses its count again once one at 12
      // is found.
      ++io_counters[l_p];
      if (l_chosen >= 0) --io_counters[l_chosen];
      l_best = l_d;
      l_chosen = l_p;
    }
    if (l_chosen < 0) continue;
    (*o_matches)[(*o_matchCount)++] = {i_points[l_chosen][0], i_points[l_chosen][1],
                                       i_b[l_i].m_meanX, i_b[l_i].m_meanY};
  }
  return 0;
}
