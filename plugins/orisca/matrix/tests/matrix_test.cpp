/*
 * Checks the matrix functions through their return values, errno, messages on stderr and resulting
 * elements. Owned ties a Matrix to a scope so that its storage is released even when an ASSERT
 * leaves the test early, and fillRandom supplies repeatable contents. Inversion is verified by
 * multiplying back, and the polynomial fit by recovering known coefficients. The dump test changes
 * the working directory of the process.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "Matrix.h"
#include "test_env.h"

namespace {

// Not to be copied: a copy would hold the same pointers, and both destructors would free them.
struct Owned {
  Matrix m{};
  Owned(int i_r0, int i_r1, int i_c0, int i_c1) {
    // Starts at a value MatrixAlloc does not report, so a status left unwritten would fail the
    // check.
    int l_status = 1;
    MatrixAlloc(&m, i_r0, i_r1, i_c0, i_c1, &l_status);
    EXPECT_EQ(l_status, 0);
  }
  ~Owned() { MatrixFree(&m); }
};

// The generator is seeded on each call, so a given seed and shape repeat the same values from run
// to run.
void fillRandom(Matrix* io_m, unsigned i_seed) {
  std::mt19937 l_rng(i_seed);
  std::uniform_real_distribution<double> l_d(-1.0, 1.0);
  for (int l_i = 0; l_i < MatrixRows(io_m); ++l_i)
    for (int l_j = 0; l_j < MatrixCols(io_m); ++l_j) io_m->m_rows[l_i][l_j] = l_d(l_rng);
}

TEST(Matrix, OwnIndexRangesAndAllocationErrors) {
  Owned l_a(-2, 1, 3, 5);
  EXPECT_EQ(MatrixRows(&l_a.m), 4);
  EXPECT_EQ(MatrixCols(&l_a.m), 3);
  *MatrixAt(&l_a.m, -2, 3) = 7.0;
  *MatrixAt(&l_a.m, 1, 5) = 9.0;
  EXPECT_EQ(l_a.m.m_data[0], 7.0);
  // Element (1, 5) is the fourth row and third column: 3 * 3 + 2 = 11, the last of the 12 doubles.
  EXPECT_EQ(l_a.m.m_data[11], 9.0);
  EXPECT_EQ(*MatrixAt(&l_a.m, 0, 4), 0.0);  // zeroed storage

  // Needs no MatrixFree, since a refused allocation holds no storage.
  Matrix l_bad;
  int l_status = 0;
  errno = 0;
  MatrixAlloc(&l_bad, 3, 2, 0, 0, &l_status);
  EXPECT_EQ(l_status, -1);
  EXPECT_EQ(errno, EDOM);
}

TEST(Matrix, ProductChecksShapesAndHandlesAliasing) {
  // The product is 3 x 3, so the 2 x 3 l_wrong cannot take it.
  Owned l_a(0, 2, 0, 2), l_b(0, 2, 0, 2), l_c(0, 2, 0, 2), l_wrong(0, 1, 0, 2);
  fillRandom(&l_a.m, 1);
  fillRandom(&l_b.m, 2);
  ASSERT_EQ(Matmul(&l_a.m, &l_b.m, &l_c.m), 0);
  errno = 0;
  EXPECT_EQ(Matmul(&l_a.m, &l_b.m, &l_wrong.m), -1);
  EXPECT_EQ(errno, EDOM);
  // a = a x b goes through a temporary and gives the same product.
  ASSERT_EQ(Matmul(&l_a.m, &l_b.m, &l_a.m), 0);
  for (int l_i = 0; l_i < 3; ++l_i)
    for (int l_j = 0; l_j < 3; ++l_j)
      EXPECT_DOUBLE_EQ(l_a.m.m_rows[l_i][l_j], l_c.m.m_rows[l_i][l_j]);
}

TEST(Matrix, TransposeInPlaceAndIntoAnother) {
  Owned l_a(0, 1, 0, 2), l_t(0, 2, 0, 1), l_sq(0, 2, 0, 2);
  fillRandom(&l_a.m, 3);
  ASSERT_EQ(MatrixTranspose(&l_a.m, &l_t.m), 0);
  EXPECT_EQ(l_t.m.m_rows[2][1], l_a.m.m_rows[1][2]);
  // A 2 x 3 matrix would need a 3 x 2 destination, which it cannot be itself.
  EXPECT_EQ(MatrixTranspose(&l_a.m, &l_a.m), -1);  // not square
  fillRandom(&l_sq.m, 4);
  const double l_x = l_sq.m.m_rows[0][2];
  ASSERT_EQ(MatrixTranspose(&l_sq.m, &l_sq.m), 0);
  EXPECT_EQ(l_sq.m.m_rows[2][0], l_x);
}

// Inversion of small (stack) and large (heap) matrices: A x inv(A) = I and the determinant.
TEST(Matrix, InversionGivesIdentityAndDeterminant) {
  // 120 is above kStackPivots (100) and takes the heap path; the other sizes use the stack arrays.
  for (int l_n : {1, 3, 7, 120}) {
    Owned l_a(0, l_n - 1, 0, l_n - 1), l_inv(0, l_n - 1, 0, l_n - 1), l_p(0, l_n - 1, 0, l_n - 1);
    fillRandom(&l_a.m, 10 + l_n);
    // matinvert overwrites its argument, so the original is kept for the product below.
    ASSERT_EQ(MatrixCopy(&l_a.m, &l_inv.m), 0);
    errno = 0;
    const double l_det = matinvert(&l_inv.m);
    EXPECT_EQ(errno, 0);
    EXPECT_NE(l_det, 0.0);
    ASSERT_EQ(Matmul(&l_a.m, &l_inv.m, &l_p.m), 0);
    for (int l_i = 0; l_i < l_n; ++l_i)
      for (int l_j = 0; l_j < l_n; ++l_j)
        EXPECT_NEAR(l_p.m.m_rows[l_i][l_j], l_i == l_j ? 1.0 : 0.0, 1e-8) << l_n;
  }
  Owned l_two(0, 1, 0, 1);
  l_two.m.m_rows[0][0] = 0;
  l_two.m.m_rows[0][1] = 2;
  l_two.m.m_rows[1][0] = 3;
  l_two.m.m_rows[1][1] = 1;
  // 0 * 1 - 2 * 3 = -6. The largest element, 3, lies off the diagonal, so this covers the row
  // exchange and its sign change.
  EXPECT_DOUBLE_EQ(matinvert(&l_two.m), -6.0);

  Owned l_singular(0, 1, 0, 1), l_rect(0, 1, 0, 2);
  l_singular.m.m_rows[0][0] = 1;
  l_singular.m.m_rows[0][1] = 2;
  l_singular.m.m_rows[1][0] = 2;
  l_singular.m.m_rows[1][1] = 4;
  errno = 0;
  EXPECT_EQ(matinvert(&l_singular.m), 0.0);
  EXPECT_NE(errno, 0);
  errno = 0;
  // Here 0 reports the shape, not a determinant; errno tells the difference.
  EXPECT_EQ(matinvert(&l_rect.m), 0.0);
  EXPECT_EQ(errno, EDOM);
}

TEST(Matrix, LeastSquaresRefusals) {
  Owned l_wide(0, 1, 0, 2), l_b2(0, 1, 0, 0), l_x3(0, 2, 0, 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(solve_system(&l_wide.m, &l_b2.m, &l_x3.m), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "solve_system: matrix M has more columns than rows\n");

  // Mt M is {5e-4 3e-4; 3e-4 3e-4} with determinant 6e-8: invertible, but below the 0.001 limit.
  Owned l_tiny(0, 2, 0, 1), l_b3(0, 2, 0, 0), l_x2(0, 1, 0, 0);
  for (int l_i = 0; l_i < 3; ++l_i) {
    l_tiny.m.m_rows[l_i][0] = 0.01 * l_i;
    l_tiny.m.m_rows[l_i][1] = 0.01;
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(solve_system(&l_tiny.m, &l_b3.m, &l_x2.m), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "solve_system: determinant of matrix M_transpose_M is too small\n");
}

TEST(Matrix, PolynomialFitRecoversCoefficientsAndClampsDegree) {
  const double l_c[] = {2.0, -1.0, 0.5, 0.25};
  double l_x[20], l_y[20];
  for (int l_i = 0; l_i < 20; ++l_i) {
    // x runs from -2.0 to 1.8, and y is the exact cubic evaluated by Horner's scheme.
    l_x[l_i] = -2.0 + 0.2 * l_i;
    l_y[l_i] = l_c[0] + l_x[l_i] * (l_c[1] + l_x[l_i] * (l_c[2] + l_x[l_i] * l_c[3]));
  }
  double l_out[6] = {};
  ASSERT_EQ(GlobalUniformity_FitPolynomial(l_x, l_y, 20, l_out, 3), 0);
  for (int l_d = 0; l_d < 4; ++l_d) EXPECT_NEAR(l_out[l_d], l_c[l_d], 1e-9);
  // Degree 9 is taken as 5: six coefficients, the upper ones zero.
  double l_out6[10] = {};
  // A marker value: entries past the sixth must still hold it after the fit.
  for (double& l_v : l_out6) l_v = 42.0;
  ASSERT_EQ(GlobalUniformity_FitPolynomial(l_x, l_y, 20, l_out6, 9), 0);
  EXPECT_NEAR(l_out6[4], 0.0, 1e-7);
  EXPECT_NEAR(l_out6[5], 0.0, 1e-7);
  EXPECT_EQ(l_out6[6], 42.0);
}

TEST(Matrix, DumpWritesTheBlockToMatriceTxt) {
  // MatrixDump writes to a relative path, so the file lands in this directory.
  ASSERT_EQ(chdir(dravik_test::processDir().c_str()), 0);
  Owned l_a(1, 2, 1, 2);
  *MatrixAt(&l_a.m, 1, 1) = 1.5;
  *MatrixAt(&l_a.m, 2, 2) = -2.0;
  ASSERT_EQ(MatrixDump(&l_a.m, 1, 2, 1, 2), 0);
  std::ifstream l_file("matrice.txt");
  std::stringstream l_text;
  l_text << l_file.rdbuf();
  // Each value has two leading spaces and the six decimals of %lf; the two elements never set are
  // zeros from the allocation.
  EXPECT_EQ(l_text.str(), "  1.500000  0.000000\n  0.000000  -2.000000\n");
  // Row 0 lies below the matrix's first row, 1.
  EXPECT_EQ(MatrixDump(&l_a.m, 0, 2, 1, 2), -1);
}

}  // namespace
