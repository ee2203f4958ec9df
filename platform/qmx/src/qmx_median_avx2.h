// Entry of the AVX2 build of the 5 x 5 median (see qmx_median_kernel.h for the contract).
#pragma once

#include "qmx_types.h"

namespace qmx {
void Median5x5Avx2(const Ipp8u* i_top, int i_step, Ipp8u* o_d, int i_width, int* io_done);
}
