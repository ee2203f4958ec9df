// Dense matrices of doubles over arbitrary index ranges, with a least-squares solver.
#pragma once

typedef struct Matrix {
  int m_rowLow;
  int m_rowHigh;
  int m_colLow;
  int m_colHigh;
  double* m_data;   // rows x columns doubles, row after row
  double** m_rows;  // m_rows[i - m_rowLow] is row i, starting at column m_colLow
} Matrix;

// Element (i, j) in the matrix's own indices.
static inline double* MatrixAt(const Matrix* i_m, int i_row, int i_col) {
  return &i_m->m_rows[i_row - i_m->m_rowLow][i_col - i_m->m_colLow];
}
static inline int MatrixRows(const Matrix* i_m) { return i_m->m_rowHigh - i_m->m_rowLow + 1; }
static inline int MatrixCols(const Matrix* i_m) { return i_m->m_colHigh - i_m->m_colLow + 1; }

// Zeroed storage for rows i_rowLow..i_rowHigh and columns i_colLow..i_colHigh.
// *o_status 0, or -1 with errno EDOM (inverted range) or ENOMEM.
void MatrixAlloc(Matrix* o_m, int i_rowLow, int i_rowHigh, int i_colLow, int i_colHigh,
                 int* o_status);
void MatrixFree(Matrix* io_m);

// o_c = i_a x i_b; 0, or -1 with errno EDOM (dimensions) or ENOMEM.
int Matmul(const Matrix* i_a, const Matrix* i_b, Matrix* o_c);
int MatrixCopy(const Matrix* i_src, Matrix* o_dst);
// In place when i_src == o_dst and the matrix is square.
int MatrixTranspose(const Matrix* i_src, Matrix* o_dst);
// Inverts a square matrix in place; returns its determinant (0 with errno set on failure).
double matinvert(Matrix* io_m);
// Least squares x = (Mt M)^-1 Mt b; 0 or -1.
int solve_system(const Matrix* i_m, const Matrix* i_b, Matrix* o_x);
// Writes the given block of the matrix to "matrice.txt"; 0 or -1.
int MatrixDump(const Matrix* i_m, int i_rowLow, int i_rowHigh, int i_colLow, int i_colHigh);

// Fits a polynomial of degree i_degree (at most 5) to i_count points; coefficients from the
// constant term upwards into o_coefficients (i_degree + 1 values). 0 or -1.
int GlobalUniformity_FitPolynomial(const double* i_x, const double* i_y, int i_count,
                                   double* o_coefficients, int i_degree);
