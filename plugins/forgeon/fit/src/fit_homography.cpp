// Normalised DLT: each point set is centred and scaled per axis to unit spread, the 2n x 9
// system is solved by its smallest right singular vector, and the result is denormalised.
#include <math.h>

#include <vector>

#include "CalibrationFit.h"
#include "lapack.h"

namespace {

// (x + t) * s per axis.
struct Normalisation {
  // Offset and factor per axis, used in the order add, then multiply; Inverse and the
  // denormalisation below both depend on that order.
  double m_tx, m_ty, m_sx, m_sy;
};

// Takes the mean and the population variance of one point set, raw or target as i_raw says, so
// that (x - mean) / deviation has unit spread. On false o_n is not written.
bool Normalise(const CalibrationMatch* i_m, int i_n, bool i_raw, Normalisation* o_n) {
  double l_sx = 0, l_sy = 0, l_qx = 0, l_qy = 0;
  for (int l_i = 0; l_i < i_n; ++l_i) {
    const double l_x = i_raw ? i_m[l_i].m_rx : i_m[l_i].m_tx;
    const double l_y = i_raw ? i_m[l_i].m_ry : i_m[l_i].m_ty;
    l_sx += l_x;
    l_sy += l_y;
    l_qx += l_x * l_x;
    l_qy += l_y * l_y;
  }
  const double l_mx = l_sx / i_n, l_my = l_sy / i_n;
  const double l_vx = l_qx / i_n - l_mx * l_mx, l_vy = l_qy / i_n - l_my * l_my;
  // An axis without spread, such as all points on one row, has no scale. The negated comparison
  // also refuses NaN.
  if (!(l_vx > 0.0) || !(l_vy > 0.0)) return false;
  *o_n = {-l_mx, -l_my, 1.0 / sqrt(l_vx), 1.0 / sqrt(l_vy)};
  return true;
}

void Apply(const Normalisation& i_t, const Normalisation& i_r, CalibrationMatch* io_m, int i_n) {
  for (int l_i = 0; l_i < i_n; ++l_i) {
    io_m[l_i].m_tx = (io_m[l_i].m_tx + i_t.m_tx) * i_t.m_sx;
    io_m[l_i].m_ty = (io_m[l_i].m_ty + i_t.m_ty) * i_t.m_sy;
    io_m[l_i].m_rx = (io_m[l_i].m_rx + i_r.m_tx) * i_r.m_sx;
    io_m[l_i].m_ry = (io_m[l_i].m_ry + i_r.m_ty) * i_r.m_sy;
  }
}

// From y = (x + t) s follows x = (y - t s) / s. With t = -10 and s = 0.5, 14 becomes 2; the
// inverse has t = 5 and s = 2, and (2 + 5) 2 is 14 again.
Normalisation Inverse(const Normalisation& i_n) {
  return {-i_n.m_tx * i_n.m_sx, -i_n.m_ty * i_n.m_sy, 1.0 / i_n.m_sx, 1.0 / i_n.m_sy};
}

// Right singular vector of the smallest singular value of the column-major m x 9 matrix.
bool NullVector(std::vector<double>& io_a, int i_rows, double o_h[9]) {
  const int l_n = 9, l_one = 1, l_query = -1;
  double l_s[9], l_vt[81], l_u = 0.0, l_size = 0.0;
  int l_info = 0;
  // The first call, with lwork -1, only asks for the workspace size. "A" asks for all nine right
  // vectors: four points give only 8 rows, and the null vector is then the ninth, which "S" would
  // not return.
  dgesvd_("N", "A", &i_rows, &l_n, io_a.data(), &i_rows, l_s, &l_u, &l_one, l_vt, &l_n, &l_size,
          &l_query, &l_info, 1, 1);
  if (l_info != 0) return false;
  int l_lwork = (int)l_size;
  std::vector<double> l_work(l_lwork > 1 ? l_lwork : 1);
  dgesvd_("N", "A", &i_rows, &l_n, io_a.data(), &i_rows, l_s, &l_u, &l_one, l_vt, &l_n,
          l_work.data(), &l_lwork, &l_info, 1, 1);
  if (l_info != 0) return false;
  // Singular values come in descending order, so the wanted vector is the last row of V^T, read
  // from column-major storage with a stride of 9.
  for (int l_j = 0; l_j < 9; ++l_j) o_h[l_j] = l_vt[8 + 9 * l_j];
  return true;
}

}  // namespace

int Calibration_FitHomography(CalibrationMatch* io_m, int i_n, double o_H[9]) {
  if (io_m == nullptr || o_H == nullptr || i_n < 4) return CALIBRATION_FIT_FAILED;
  Normalisation l_t, l_r;
  if (!Normalise(io_m, i_n, false, &l_t) || !Normalise(io_m, i_n, true, &l_r))
    return CALIBRATION_FIT_FAILED;
  Apply(l_t, l_r, io_m, i_n);

  const int l_rows = 2 * i_n;
  std::vector<double> l_a((size_t)l_rows * 9);
  // LAPACK expects column-major storage, so an entry's index is column times row count plus row.
  auto l_set = [&](int i_row, int i_col, double i_v) { l_a[(size_t)i_col * l_rows + i_row] = i_v; };
  for (int l_i = 0; l_i < i_n; ++l_i) {
    const double l_x = io_m[l_i].m_tx, l_y = io_m[l_i].m_ty;
    const double l_X = io_m[l_i].m_rx, l_Y = io_m[l_i].m_ry;
    // Each point gives two equations that are linear in h: the mapped y numerator minus Y times
    // the denominator is zero, and likewise for X.
    const double l_r0[9] = {0, 0, 0, -l_x, -l_y, -1, l_Y * l_x, l_Y * l_y, l_Y};
    const double l_r1[9] = {l_x, l_y, 1, 0, 0, 0, -l_X * l_x, -l_X * l_y, -l_X};
    for (int l_j = 0; l_j < 9; ++l_j) {
      l_set(2 * l_i, l_j, l_r0[l_j]);
      l_set(2 * l_i + 1, l_j, l_r1[l_j]);
    }
  }
  double l_h[9];
  const bool l_ok = NullVector(l_a, l_rows, l_h);
  // The points are restored before the result is checked, so the caller gets them back, up to
  // rounding, on failure too.
  Apply(Inverse(l_t), Inverse(l_r), io_m, i_n);
  if (!l_ok) return CALIBRATION_FIT_FAILED;

  const double l_sx = l_t.m_sx, l_sy = l_t.m_sy, l_tx = l_t.m_tx, l_ty = l_t.m_ty;
  const double l_ux = l_r.m_tx, l_uy = l_r.m_ty, l_vx = l_r.m_sx, l_vy = l_r.m_sy;
  // H is the inverse raw normalisation times h times the target normalisation, written out by
  // element. l_f is its last entry, which the third column needs as well. H keeps the arbitrary
  // scale and sign of the singular vector; H[8] is not made 1.
  const double l_f = l_sx * l_tx * l_h[6] + l_sy * l_ty * l_h[7] + l_h[8];
  o_H[0] = l_sx * l_h[0] / l_vx - l_ux * l_sx * l_h[6];
  o_H[1] = l_sy * l_h[1] / l_vx - l_ux * l_sy * l_h[7];
  o_H[2] = (l_sx * l_tx * l_h[0] + l_sy * l_ty * l_h[1] + l_h[2]) / l_vx - l_ux * l_f;
  o_H[3] = l_sx * l_h[3] / l_vy - l_uy * l_sx * l_h[6];
  o_H[4] = l_sy * l_h[4] / l_vy - l_uy * l_sy * l_h[7];
  o_H[5] = (l_sx * l_tx * l_h[3] + l_sy * l_ty * l_h[4] + l_h[5]) / l_vy - l_uy * l_f;
  o_H[6] = l_sx * l_h[6];
  o_H[7] = l_sy * l_h[7];
  o_H[8] = l_f;
  return CALIBRATION_FIT_OK;
}
