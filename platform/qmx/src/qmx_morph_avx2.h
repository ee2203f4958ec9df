// Entry of the AVX2 build of the morphology's inner step (see qmx_morph_kernel.h).
#pragma once

#include "qmx_types.h"

namespace qmx {
void CombineRowsAvx2(bool i_max, Ipp8u* o_d, const Ipp8u* const* i_p, int i_count, int i_n);
}
