// Gauss-Jordan inversion with full pivoting, normal-equation least squares, polynomial fit.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Matrix.h"

namespace {
// Up to this size matinvert keeps its three index arrays on the stack; larger matrices use the
// heap.
const int kStackPivots = 100;

// Reduces the matrix in place, building the inverse in the columns already eliminated. Each of the
// three arrays needs i_n entries. On a singular matrix it stops midway, so the contents are then
// neither the input nor an inverse.
double invertWith(Matrix* io_m, int i_n, int* io_pivoted, int* io_rowOf, int* io_colOf) {
  double** l_a = io_m->m_rows;
  double l_det = 1.0;
  for (int l_j = 0; l_j < i_n; ++l_j) io_pivoted[l_j] = 0;
  for (int l_step = 0; l_step < i_n; ++l_step) {
    double l_big = 0.0;
    int l_prow = 0, l_pcol = 0;
    // The pivot is the largest magnitude among rows and columns not used yet, which limits the
    // growth of rounding errors.
    for (int l_j = 0; l_j < i_n; ++l_j) {
      if (io_pivoted[l_j]) continue;
      for (int l_k = 0; l_k < i_n; ++l_k) {
        if (!io_pivoted[l_k] && std::fabs(l_a[l_j][l_k]) >= l_big) {
          l_big = std::fabs(l_a[l_j][l_k]);
          l_prow = l_j;
          l_pcol = l_k;
        }
      }
    }
    // Exact test: nothing but zeros is left. For {1 2; 2 4} the first pivot is 4, the remaining
    // element becomes 1 - 0.5 * 2 = 0, and the next step ends here.
    if (l_big == 0.0) {  // singular
      errno = EDOM;
      return 0.0;
    }
    io_pivoted[l_pcol] = 1;
    // Brings the pivot onto the diagonal. Each row exchange flips the sign of the determinant: {0
    // 2; 3 1} picks 3, swaps, and gets -1 * 3 * 2 = -6.
    if (l_prow != l_pcol) {
      for (int l_l = 0; l_l < i_n; ++l_l) {
        const double l_t = l_a[l_prow][l_l];
        l_a[l_prow][l_l] = l_a[l_pcol][l_l];
        l_a[l_pcol][l_l] = l_t;
      }
      l_det = -l_det;
    }
    io_rowOf[l_step] = l_prow;
    io_colOf[l_step] = l_pcol;
    const double l_pivot = l_a[l_pcol][l_pcol];
    l_det *= l_pivot;
    const double l_inv = 1.0 / l_pivot;
    // With 1 stored here before the scaling, the element ends up as 1 / pivot, its value in the
    // inverse. The 0 stored in the other rows below serves the same purpose.
    l_a[l_pcol][l_pcol] = 1.0;
    for (int l_l = 0; l_l < i_n; ++l_l) l_a[l_pcol][l_l] *= l_inv;
    for (int l_r = 0; l_r < i_n; ++l_r) {
      if (l_r == l_pcol) continue;
      const double l_f = l_a[l_r][l_pcol];
      l_a[l_r][l_pcol] = 0.0;
      for (int l_l = 0; l_l < i_n; ++l_l) l_a[l_r][l_l] -= l_a[l_pcol][l_l] * l_f;
    }
  }
  // A row exchange in the matrix is a column exchange in its inverse. They are undone last first,
  // because later exchanges were made on top of earlier ones.
  for (int l_step = i_n - 1; l_step >= 0; --l_step) {
    if (io_rowOf[l_step] == io_colOf[l_step]) continue;
    for (int l_r = 0; l_r < i_n; ++l_r) {
      const double l_t = l_a[l_r][io_rowOf[l_step]];
      l_a[l_r][io_rowOf[l_step]] = l_a[l_r][io_colOf[l_step]];
      l_a[l_r][io_colOf[l_step]] = l_t;
    }
  }
  return l_det;
}

// Returns -1 so that a caller can report and leave in one statement.
int fail(const char* i_message) {
  std::fprintf(stderr, "%s", i_message);
  return -1;
}
}  // namespace

// errno is not touched on success, so a caller that relies on it has to clear it beforehand.
double matinvert(Matrix* io_m) {
  const int l_n = MatrixRows(io_m);
  if (l_n != MatrixCols(io_m)) {
    errno = EDOM;
    return 0.0;
  }
  if (l_n <= kStackPivots) {
    int l_pivoted[kStackPivots], l_rowOf[kStackPivots], l_colOf[kStackPivots];
    return invertWith(io_m, l_n, l_pivoted, l_rowOf, l_colOf);
  }
  // One block holds the three arrays of l_n ints, split up in the call below.
  int* l_work = static_cast<int*>(std::malloc(sizeof(int) * 3 * static_cast<size_t>(l_n)));
  if (!l_work) {
    std::fprintf(stderr, "matinvert: can't get working storage.\n");
    errno = ENOMEM;
    return 0.0;
  }
  const double l_det = invertWith(io_m, l_n, l_work, l_work + l_n, l_work + 2 * l_n);
  std::free(l_work);
  return l_det;
}

// Forms (Mt M)^-1 Mt explicitly and multiplies it by b. The shapes of i_b and o_x are checked only
// by the last Matmul. More columns than rows is refused because Mt M would then be singular.
int solve_system(const Matrix* i_m, const Matrix* i_b, Matrix* o_x) {
  const int l_rows = MatrixRows(i_m), l_cols = MatrixCols(i_m);
  if (l_cols > l_rows) return fail("solve_system: matrix M has more columns than rows\n");
  int l_status = 0;
  Matrix l_mt, l_mtm, l_diag;
  MatrixAlloc(&l_mt, 0, l_cols - 1, 0, l_rows - 1, &l_status);
  if (l_status) return fail("solve_system: unable to allocate matrix M_transpose\n");
  int l_result = -1;
  if (MatrixTranspose(i_m, &l_mt) != 0) {
    fail("solve_system: unable to transpose matrix M\n");
    MatrixFree(&l_mt);
    return -1;
  }
  MatrixAlloc(&l_mtm, 0, l_cols - 1, 0, l_cols - 1, &l_status);
  if (l_status) {
    fail("solve_system: unable to allocate matrix M_transpose_M\n");
    MatrixFree(&l_mt);
    return -1;
  }
  if (Matmul(&l_mt, i_m, &l_mtm) != 0) {
    fail("solve_system: unable to compute matrix product of M_transpose and M\n");
  } else {
    // matinvert reports failure through errno, so a value left from earlier must not be mistaken
    // for one.
    errno = 0;
    const double l_det = matinvert(&l_mtm);
    if (errno != 0) {
      fail("solve_system: error during matrix inversion\n");
    } else if (std::fabs(l_det) < 0.001) {
      // The limit is absolute, so it depends on the scale of M as well as on how independent its
      // columns are.
      fail("solve_system: determinant of matrix M_transpose_M is too small\n");
    } else {
      MatrixAlloc(&l_diag, 0, l_cols - 1, 0, l_rows - 1, &l_status);
      if (l_status) {
        fail("solve_system: unable to allocate matrix M_diag\n");
      } else {
        if (Matmul(&l_mtm, &l_mt, &l_diag) != 0)
          fail("solve_system: unable to compute matrix product of M_transpose_M and M_transpose\n");
        else if (Matmul(&l_diag, i_b, o_x) != 0)
          fail("solve_system: unable to compute matrix product of M_diag and b\n");
        else
          l_result = 0;
        MatrixFree(&l_diag);
      }
    }
  }
  MatrixFree(&l_mtm);
  MatrixFree(&l_mt);
  return l_result;
}

int GlobalUniformity_FitPolynomial(const double* i_x, const double* i_y, int i_count,
                                   double* o_coefficients, int i_degree) {
  // Clamped before the matrices are sized, so at most six coefficients are written.
  if (i_degree > 5) i_degree = 5;
  if (i_degree < 0 || i_count <= 0) {
    errno = EDOM;
    return -1;
  }
  int l_status = 0;
  Matrix l_m, l_b, l_x;
  MatrixAlloc(&l_m, 0, i_count - 1, 0, i_degree, &l_status);
  if (l_status) return -1;
  MatrixAlloc(&l_b, 0, i_count - 1, 0, 0, &l_status);
  if (l_status) {
    MatrixFree(&l_m);
    return -1;
  }
  MatrixAlloc(&l_x, 0, i_degree, 0, 0, &l_status);
  if (l_status) {
    MatrixFree(&l_b);
    MatrixFree(&l_m);
    return -1;
  }
  // Row i holds the powers of x from 0 upwards: x = 2 with degree 3 gives 1, 2, 4, 8. Column d
  // therefore belongs to coefficient d.
  for (int l_i = 0; l_i < i_count; ++l_i) {
    double l_power = 1.0;
    for (int l_d = 0; l_d <= i_degree; ++l_d) {
      l_m.m_rows[l_i][l_d] = l_power;
      l_power *= i_x[l_i];
    }
    l_b.m_rows[l_i][0] = i_y[l_i];
  }
  const int l_result = solve_system(&l_m, &l_b, &l_x);
  // On failure the caller's coefficients stay as they were.
  if (l_result == 0)
    for (int l_d = 0; l_d <= i_degree; ++l_d) o_coefficients[l_d] = l_x.m_rows[l_d][0];
  MatrixFree(&l_x);
  MatrixFree(&l_b);
  MatrixFree(&l_m);
  return l_result;
}
