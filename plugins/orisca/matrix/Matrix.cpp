/*
 * Sets up and releases the storage behind a Matrix: one zeroed block of doubles and a table of
 * pointers to the start of each row in it. MatrixAlloc fills the descriptor only once both
 * allocations have succeeded, and MatrixFree gives both back.
 */
#include "Matrix.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void MatrixAlloc(Matrix* o_m, int i_rowLow, int i_rowHigh, int i_colLow, int i_colHigh,
                 int* o_status) {
  // Cleared first, so after a failure both pointers are null and MatrixFree has nothing to
  // release.
  std::memset(o_m, 0, sizeof *o_m);
  *o_status = -1;
  if (i_rowHigh < i_rowLow || i_colHigh < i_colLow) {
    errno = EDOM;
    return;
  }
  const size_t l_rows = static_cast<size_t>(static_cast<long>(i_rowHigh) - i_rowLow + 1);
  const size_t l_cols = static_cast<size_t>(static_cast<long>(i_colHigh) - i_colLow + 1);
  double* l_data = static_cast<double*>(std::calloc(l_rows * l_cols, sizeof(double)));
  double** l_table = static_cast<double**>(std::malloc(l_rows * sizeof(double*)));
  if (!l_data || !l_table) {
    // free ignores null, so this releases whichever allocation succeeded.
    std::free(l_data);
    std::free(l_table);
    errno = ENOMEM;
    return;
  }
  for (size_t l_r = 0; l_r < l_rows; ++l_r) l_table[l_r] = l_data + l_r * l_cols;
  o_m->m_rowLow = i_rowLow;
  o_m->m_rowHigh = i_rowHigh;
  o_m->m_colLow = i_colLow;
  o_m->m_colHigh = i_colHigh;
  o_m->m_data = l_data;
  o_m->m_rows = l_table;
  *o_status = 0;
}

void MatrixFree(Matrix* io_m) {
  std::free(io_m->m_data);
  std::free(io_m->m_rows);
  // Null pointers make a second MatrixFree do nothing.
  std::memset(io_m, 0, sizeof *io_m);
}
