// Product, copy and transpose.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Matrix.h"

namespace {
// Compares extents, not index ranges: rows 0..2 and rows 1..3 both count as three.
bool sameShape(const Matrix* i_a, const Matrix* i_b) {
  return MatrixRows(i_a) == MatrixRows(i_b) && MatrixCols(i_a) == MatrixCols(i_b);
}
}  // namespace

// Works on zero-based positions in m_rows, so the operands may use different index ranges as long
// as the extents fit.
int Matmul(const Matrix* i_a, const Matrix* i_b, Matrix* o_c) {
  const int l_n = MatrixRows(i_a), l_inner = MatrixCols(i_a), l_m = MatrixCols(i_b);
  if (MatrixRows(i_b) != l_inner || MatrixRows(o_c) != l_n || MatrixCols(o_c) != l_m) {
    errno = EDOM;
    return -1;
  }
  Matrix l_temp;
  Matrix* l_out = o_c;
  // Writing straight into an operand would overwrite elements that later sums still read. Only the
  // same Matrix object is recognised as an alias, not a second descriptor over the same storage.
  if (o_c == i_a || o_c == i_b) {
    int l_status;
    MatrixAlloc(&l_temp, 0, l_n - 1, 0, l_m - 1, &l_status);
    if (l_status != 0) {
      std::fprintf(stderr, "Matmul: out of storage.\n");
      errno = ENOMEM;
      return -1;
    }
    l_out = &l_temp;
  }
  for (int l_i = 0; l_i < l_n; ++l_i) {
    for (int l_j = 0; l_j < l_m; ++l_j) {
      // The sum is kept in long double and rounded to double once per element.
      long double l_sum = 0;
      for (int l_k = 0; l_k < l_inner; ++l_k)
        l_sum += static_cast<long double>(i_a->m_rows[l_i][l_k]) * i_b->m_rows[l_k][l_j];
      l_out->m_rows[l_i][l_j] = static_cast<double>(l_sum);
    }
  }
  // The values are copied rather than the descriptor, so o_c keeps its own storage and index
  // range.
  if (l_out != o_c) {
    for (int l_i = 0; l_i < l_n; ++l_i)
      std::memcpy(o_c->m_rows[l_i], l_temp.m_rows[l_i], sizeof(double) * l_m);
    MatrixFree(&l_temp);
  }
  return 0;
}

int MatrixCopy(const Matrix* i_src, Matrix* o_dst) {
  if (!sameShape(i_src, o_dst)) {
    errno = EDOM;
    return -1;
  }
  const int l_cols = MatrixCols(i_src);
  // memmove also allows source and destination to be the same matrix.
  for (int l_i = 0; l_i < MatrixRows(i_src); ++l_i)
    std::memmove(o_dst->m_rows[l_i], i_src->m_rows[l_i], sizeof(double) * l_cols);
  return 0;
}

int MatrixTranspose(const Matrix* i_src, Matrix* o_dst) {
  const int l_rows = MatrixRows(i_src), l_cols = MatrixCols(i_src);
  if (MatrixRows(o_dst) != l_cols || MatrixCols(o_dst) != l_rows) {
    errno = EDOM;
    return -1;
  }
  if (i_src == o_dst) {  // square by the check above
    // Visits only the elements above the diagonal; going over the whole square would swap each
    // pair twice and restore the original.
    for (int l_i = 0; l_i < l_rows; ++l_i)
      for (int l_j = l_i + 1; l_j < l_cols; ++l_j) {
        const double l_t = o_dst->m_rows[l_i][l_j];
        o_dst->m_rows[l_i][l_j] = o_dst->m_rows[l_j][l_i];
        o_dst->m_rows[l_j][l_i] = l_t;
      }
    return 0;
  }
  for (int l_i = 0; l_i < l_rows; ++l_i)
    for (int l_j = 0; l_j < l_cols; ++l_j) o_dst->m_rows[l_j][l_i] = i_src->m_rows[l_i][l_j];
  return 0;
}

int MatrixDump(const Matrix* i_m, int i_rowLow, int i_rowHigh, int i_colLow, int i_colHigh) {
  // The bounds are in the matrix's own indices and are checked before the file is opened, so a
  // refused block leaves an existing file untouched.
  if (i_rowLow < i_m->m_rowLow || i_rowHigh > i_m->m_rowHigh || i_colLow < i_m->m_colLow ||
      i_colHigh > i_m->m_colHigh) {
    errno = EDOM;
    return -1;
  }
  FILE* l_file = std::fopen("matrice.txt", "w");
  if (!l_file) return -1;
  for (int l_i = i_rowLow; l_i <= i_rowHigh; ++l_i) {
    for (int l_j = i_colLow; l_j <= i_colHigh; ++l_j)
      std::fprintf(l_file, "  %lf", *MatrixAt(i_m, l_i, l_j));
    std::fprintf(l_file, "\n");
  }
  // Buffered output may reach the disk only here, so a late write error shows up in the result of
  // fclose.
  return std::fclose(l_file) == 0 ? 0 : -1;
}
