// The two LAPACK routines of the fits (Fortran calling convention, hidden string lengths last).
#pragma once

#include <stddef.h>

extern "C" {
void dgesvd_(const char* i_jobu, const char* i_jobvt, const int* i_m, const int* i_n, double* io_a,
             const int* i_lda, double* o_s, double* o_u, const int* i_ldu, double* o_vt,
             const int* i_ldvt, double* o_work, const int* i_lwork, int* o_info, size_t i_jobuLen,
             size_t i_jobvtLen);
void sgelss_(const int* i_m, const int* i_n, const int* i_nrhs, float* io_a, const int* i_lda,
             float* io_b, const int* i_ldb, float* o_s, const float* i_rcond, int* o_rank,
             float* o_work, const int* i_lwork, int* o_info);
}
