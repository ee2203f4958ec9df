// Radial term: raw - c ~ alpha d + beta d r2, with d the homography's point about the centre,
// solved in single precision; alpha rescales H about the centre, beta becomes k1.
#include <vector>

#include "CalibrationFit.h"
#include "lapack.h"

// H must already be fitted, because the model's own homography supplies d. H, k1 and k2 are
// assigned only after both solver calls succeed.
int Calibration_FitRadialDistortion(const CalibrationMatch* i_m, int i_n, double i_cx, double i_cy,
                                    GeometryModel* io_model) {
  if (i_m == nullptr || io_model == nullptr || i_n < 1) return CALIBRATION_FIT_FAILED;
  const int l_rows = 2 * i_n, l_cols = 2, l_nrhs = 1, l_query = -1;
  std::vector<float> l_a((size_t)l_rows * 2), l_b(l_rows);
  for (int l_i = 0; l_i < i_n; ++l_i) {
    double l_x, l_y;
    GeometryLib_ApplyHomography(io_model, i_m[l_i].m_tx, i_m[l_i].m_ty, &l_x, &l_y);
    const double l_dx = l_x - i_cx, l_dy = l_y - i_cy;
    // Squared radius in units of 1000 pixels: an offset of (600, 800) gives 1.0. This keeps both
    // columns of similar size for single precision, and k1 is expressed in this unit.
    const double l_r2 = (l_dx * l_dx + l_dy * l_dy) * 1e-6;
    l_a[2 * l_i] = (float)l_dx;
    l_a[2 * l_i + 1] = (float)l_dy;
    // The second column starts l_rows entries after the first, as the matrix is column-major.
    l_a[l_rows + 2 * l_i] = (float)(l_dx * l_r2);
    l_a[l_rows + 2 * l_i + 1] = (float)(l_dy * l_r2);
    l_b[2 * l_i] = (float)(i_m[l_i].m_rx - i_cx);
    l_b[2 * l_i + 1] = (float)(i_m[l_i].m_ry - i_cy);
  }
  // A negative rcond makes LAPACK use machine precision to decide the rank. If the columns are
  // dependent, as with a single point, sgelss gives the solution of least norm.
  const float l_rcond = -1.0f;
  float l_s[2], l_size = 0.0f;
  int l_rank = 0, l_info = 0;
  sgelss_(&l_rows, &l_cols, &l_nrhs, l_a.data(), &l_rows, l_b.data(), &l_rows, l_s, &l_rcond,
          &l_rank, &l_size, &l_query, &l_info);
  if (l_info != 0) return CALIBRATION_FIT_FAILED;
  int l_lwork = (int)l_size;
  std::vector<float> l_work(l_lwork > 1 ? l_lwork : 1);
  sgelss_(&l_rows, &l_cols, &l_nrhs, l_a.data(), &l_rows, l_b.data(), &l_rows, l_s, &l_rcond,
          &l_rank, l_work.data(), &l_lwork, &l_info);
  if (l_info != 0) return CALIBRATION_FIT_FAILED;
  // sgelss overwrites the right-hand side, leaving the two unknowns in its first entries.
  const double l_alpha = l_b[0], l_beta = l_b[1];
  io_model->k1 = l_beta;
  io_model->k2 = 0.0;
  double l_scaled[9];
  GeometryLib_ScaleAbout(io_model->H, l_alpha, l_alpha, i_cx, i_cy, l_scaled);
  for (int l_i = 0; l_i < 9; ++l_i) io_model->H[l_i] = l_scaled[l_i];
  return CALIBRATION_FIT_OK;
}
