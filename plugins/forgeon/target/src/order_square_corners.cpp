// Picks the two solid squares by their raw box sizes and names their corners by the direction
// from the small square to the big one.
#include <math.h>
#include <stdlib.h>

#include "CalibrationTarget.h"

namespace {

// Recognises the two squares by box size, then renames their extreme points relative to the line
// joining them, so that a corner keeps its name when the target is turned. Both squares are
// ordered with the same small-to-big vector, which makes their corner names agree. The limit is
// strict: an expected 120 accepts 101 to 139.
bool Near(int i_v, int i_expected) { return abs(i_v - i_expected) < 20; }

void Copy(const int* i_from, int* o_to) {
  o_to[0] = i_from[0];
  o_to[1] = i_from[1];
}

void Order(SegmentBlob* io_b, double i_dx, double i_dy) {
  // Candidates: largest x - y, largest x + y, largest y - x, smallest x + y.
  int l_p[4][2];
  // Copied first because the same four fields are overwritten at the end.
  Copy(io_b->m_topRight, l_p[0]);
  Copy(io_b->m_bottomRight, l_p[1]);
  Copy(io_b->m_bottomLeft, l_p[2]);
  Copy(io_b->m_topLeft, l_p[3]);
  const double l_dn = sqrt(i_dx * i_dx + i_dy * i_dy);
  double l_cos[4], l_side[4];
  for (int l_i = 0; l_i < 4; ++l_i) {
    const double l_vx = l_p[l_i][0] - io_b->m_meanX, l_vy = l_p[l_i][1] - io_b->m_meanY;
    const double l_vn = sqrt(l_vx * l_vx + l_vy * l_vy);
    // Zero stands in when the centres coincide or the point lies on the centroid, avoiding a
    // division by zero.
    l_cos[l_i] = l_dn * l_vn == 0.0 ? 0.0 : (i_dx * l_vx + i_dy * l_vy) / (l_dn * l_vn);
    // Cross product: its sign tells on which side of the direction the point lies. For direction
    // (10, -10), the point (5, 5) gives 100 and (-5, -5) gives -100.
    l_side[l_i] = i_dx * l_vy - i_dy * l_vx;
  }
  int l_max = 0, l_min = 0, l_pos = -1, l_neg = -1;
  for (int l_i = 1; l_i < 4; ++l_i) {
    if (l_cos[l_i] > l_cos[l_max]) l_max = l_i;
    if (l_cos[l_i] < l_cos[l_min]) l_min = l_i;
  }
  for (int l_i = 0; l_i < 4; ++l_i) {
    if (fabs(l_cos[l_i]) >= 1.0) continue;
    // On each side the point closest to perpendicular wins.
    if (l_side[l_i] > 0 && (l_pos < 0 || fabs(l_cos[l_i]) < fabs(l_cos[l_pos]))) l_pos = l_i;
    if (l_side[l_i] < 0 && (l_neg < 0 || fabs(l_cos[l_i]) < fabs(l_cos[l_neg]))) l_neg = l_i;
  }
  if (l_pos < 0) l_pos = 1;
  if (l_neg < 0) l_neg = 3;
  Copy(l_p[l_max], io_b->m_topRight);
  Copy(l_p[l_min], io_b->m_bottomLeft);
  Copy(l_p[l_pos], io_b->m_topLeft);
  Copy(l_p[l_neg], io_b->m_bottomRight);
}

}  // namespace

int Calibration_OrderSquareCorners(SegmentBlob* io_blobs, int i_count, int* o_big, int* o_small) {
  int l_big = -1, l_small = -1;
  // When several records fit a size, the last one is used.
  for (int l_i = 0; l_i < i_count; ++l_i) {
    if (Near(io_blobs[l_i].m_width, 120) && Near(io_blobs[l_i].m_height, 170))
      l_small = l_i;
    else if (Near(io_blobs[l_i].m_width, 210) && Near(io_blobs[l_i].m_height, 300))
      l_big = l_i;
  }
  if (l_big < 0 || l_small < 0) return 0;
  const double l_dx = io_blobs[l_big].m_meanX - io_blobs[l_small].m_meanX;
  const double l_dy = io_blobs[l_big].m_meanY - io_blobs[l_small].m_meanY;
  Order(&io_blobs[l_small], l_dx, l_dy);
  Order(&io_blobs[l_big], l_dx, l_dy);
  *o_big = l_big;
  *o_small = l_small;
  return 1;
}
