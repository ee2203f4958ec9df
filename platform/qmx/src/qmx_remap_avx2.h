// Entry of the AVX2 build of the cubic remap (this file's unit alone is compiled for AVX2; the
// caller checks the processor first).
#pragma once

#include "qmx_types.h"

namespace qmx {

// Writes destination pixels from the start of a row run, 8 at a time, while every tap of all 8
// lies inside the region: i_bounds = {x0 + 1, x1 - 1, y0 + 1, y1 - 1}, a point (x, y) being inside
// when x0 + 1 <= x < x1 - 1 and y0 + 1 <= y < y1 - 1. Computes exactly what the SSE2 and scalar
// paths compute. Returns the count written (a multiple of 8, at most i_count).
int RemapCubic8Avx2(const Ipp8u* i_data, int i_step, const Ipp32f* i_mx, const Ipp32f* i_my,
                    Ipp8u* o_d, int i_count, const float i_bounds[4]);

}  // namespace qmx
