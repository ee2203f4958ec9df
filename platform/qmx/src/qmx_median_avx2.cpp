// The 5 x 5 median with 32-byte vectors, for processors that have AVX2 (this file alone is
// compiled for them; the caller checks the processor first).
#include <immintrin.h>

#include "qmx_median_avx2.h"
#include "qmx_median_kernel.h"

namespace {

struct Avx2 {
  using Type = __m256i;
  static constexpr int kLanes = 32;
  static Type Load(const Ipp8u* i_p) { return _mm256_loadu_si256((const __m256i*)i_p); }
  static void Store(Ipp8u* o_p, Type i_v) { _mm256_storeu_si256((__m256i*)o_p, i_v); }
  static Type Min(Type i_a, Type i_b) { return _mm256_min_epu8(i_a, i_b); }
  static Type Max(Type i_a, Type i_b) { return _mm256_max_epu8(i_a, i_b); }
};

}  // namespace

void qmx::Median5x5Avx2(const Ipp8u* i_top, int i_step, Ipp8u* o_d, int i_width, int* io_done) {
  MedianRun<Avx2>(i_top, i_step, o_d, i_width, io_done);
}
