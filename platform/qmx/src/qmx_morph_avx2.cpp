// The morphology's inner step compiled for AVX2 (entered only after a processor check).
#include "qmx_morph_avx2.h"

#include "qmx_morph_kernel.h"

void qmx::CombineRowsAvx2(bool i_max, Ipp8u* o_d, const Ipp8u* const* i_p, int i_count, int i_n) {
  if (i_max)
    Combine<true>(o_d, i_p, i_count, i_n);
  else
    Combine<false>(o_d, i_p, i_count, i_n);
}
