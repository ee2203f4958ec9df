// The cubic remap 8 destination pixels at a time with 32-byte vectors: the same weights, the
// same operations in the same order as the SSE2 path, so the results agree bit for bit. Only
// intrinsics are used here, no inline function shared with the baseline units.
#include <immintrin.h>
#include <stddef.h>
#include <string.h>

#include "qmx_remap_avx2.h"

namespace {

// Computes cubic remap pixels in groups of eight for the caller's row loop, stopping at the first
// group that has a tap outside the region. Each group goes from coordinates to integer parts and
// fractions, then to four weights per axis, and finally to a weighted sum over four source rows.
// The weights are those of the cubic through four neighbouring samples: a fraction of 0.5 gives
// -0.0625, 0.5625, 0.5625, -0.0625, and a fraction of 0 gives the second sample alone.
inline void CubicWeights8(__m256 i_t, __m256 o_w[4]) {
  const __m256 l_one = _mm256_set1_ps(1.0f), l_two = _mm256_set1_ps(2.0f);
  const __m256 l_sixth = _mm256_set1_ps(1.0f / 6.0f), l_half = _mm256_set1_ps(0.5f);
  // Xor with -0.0 flips just the sign bit, negating the product without another rounding.
  const __m256 l_sign = _mm256_set1_ps(-0.0f);
  const __m256 l_tp1 = _mm256_add_ps(i_t, l_one), l_tm1 = _mm256_sub_ps(i_t, l_one);
  const __m256 l_tm2 = _mm256_sub_ps(i_t, l_two);
  o_w[0] = _mm256_mul_ps(_mm256_xor_ps(_mm256_mul_ps(_mm256_mul_ps(i_t, l_tm1), l_tm2), l_sign),
                         l_sixth);
  o_w[1] = _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(l_tp1, l_tm1), l_tm2), l_half);
  o_w[2] =
      _mm256_mul_ps(_mm256_xor_ps(_mm256_mul_ps(_mm256_mul_ps(l_tp1, i_t), l_tm2), l_sign), l_half);
  o_w[3] = _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(l_tp1, i_t), l_tm1), l_sixth);
}

// memcpy allows an unaligned address; the leftmost byte lands in the low bits.
inline int Load32(const Ipp8u* i_p) {
  int l_v;
  memcpy(&l_v, i_p, sizeof l_v);
  return l_v;
}

}  // namespace

int qmx::RemapCubic8Avx2(const Ipp8u* i_data, int i_step, const Ipp32f* i_mx, const Ipp32f* i_my,
                         Ipp8u* o_d, int i_count, const float i_bounds[4]) {
  const __m256 l_xlo = _mm256_set1_ps(i_bounds[0]), l_xhi = _mm256_set1_ps(i_bounds[1]);
  const __m256 l_ylo = _mm256_set1_ps(i_bounds[2]), l_yhi = _mm256_set1_ps(i_bounds[3]);
  const __m256i l_byte = _mm256_set1_epi32(0xFF);
  int l_x = 0;
  for (; l_x + 8 <= i_count; l_x += 8) {
    const __m256 l_sx = _mm256_loadu_ps(i_mx + l_x), l_sy = _mm256_loadu_ps(i_my + l_x);
    // Ordered comparisons are false for NaN, so a NaN coordinate also ends the run. With bounds 1
    // and 8, x = 7.9 passes and reads columns 6 to 9.
    const __m256 l_inside = _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(l_sx, l_xlo, _CMP_GE_OQ),
                                                        _mm256_cmp_ps(l_sx, l_xhi, _CMP_LT_OQ)),
                                          _mm256_and_ps(_mm256_cmp_ps(l_sy, l_ylo, _CMP_GE_OQ),
                                                        _mm256_cmp_ps(l_sy, l_yhi, _CMP_LT_OQ)));
    // Stops rather than skips, because the returned count must describe an unbroken run; the
    // caller resumes from there.
    if (_mm256_movemask_ps(l_inside) != 0xFF) break;
    const __m256i l_ix = _mm256_cvttps_epi32(l_sx), l_iy = _mm256_cvttps_epi32(l_sy);
    __m256 l_wx[4], l_wy[4];
    CubicWeights8(_mm256_sub_ps(l_sx, _mm256_cvtepi32_ps(l_ix)), l_wx);
    CubicWeights8(_mm256_sub_ps(l_sy, _mm256_cvtepi32_ps(l_iy)), l_wy);
    int l_cx[8], l_cy[8];
    _mm256_storeu_si256((__m256i*)l_cx, l_ix);
    _mm256_storeu_si256((__m256i*)l_cy, l_iy);
    const Ipp8u* l_p[8];
    // Points at each pixel's top-left tap: (10.25, 5.5) starts at column 9, row 4. The cast keeps
    // the row offset from overflowing an int.
    for (int l_k = 0; l_k < 8; ++l_k)
      l_p[l_k] = i_data + (ptrdiff_t)(l_cy[l_k] - 1) * i_step + (l_cx[l_k] - 1);
    __m256 l_sum = _mm256_setzero_ps();
    for (int l_k = 0; l_k < 4; ++l_k) {
      const ptrdiff_t l_row = (ptrdiff_t)l_k * i_step;
      // The intrinsic takes its highest lane first, hence pixel 7 down to pixel 0.
      const __m256i l_r = _mm256_set_epi32(Load32(l_p[7] + l_row), Load32(l_p[6] + l_row),
                                           Load32(l_p[5] + l_row), Load32(l_p[4] + l_row),
                                           Load32(l_p[3] + l_row), Load32(l_p[2] + l_row),
                                           Load32(l_p[1] + l_row), Load32(l_p[0] + l_row));
      const __m256 l_c0 = _mm256_cvtepi32_ps(_mm256_and_si256(l_r, l_byte));
      const __m256 l_c1 = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(l_r, 8), l_byte));
      const __m256 l_c2 = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(l_r, 16), l_byte));
      const __m256 l_c3 = _mm256_cvtepi32_ps(_mm256_srli_epi32(l_r, 24));
      // Separate multiplies and adds in this order matter: regrouping or fusing them could change
      // the last bit.
      __m256 l_h = _mm256_add_ps(_mm256_mul_ps(l_wx[0], l_c0), _mm256_mul_ps(l_wx[1], l_c1));
      l_h = _mm256_add_ps(l_h, _mm256_mul_ps(l_wx[2], l_c2));
      l_h = _mm256_add_ps(l_h, _mm256_mul_ps(l_wx[3], l_c3));
      l_sum = _mm256_add_ps(l_sum, _mm256_mul_ps(l_wy[l_k], l_h));
    }
    // Round half up and saturate, as the baseline does.
    const __m256i l_i = _mm256_cvttps_epi32(_mm256_add_ps(l_sum, _mm256_set1_ps(0.5f)));
    // Packing the two halves as 128-bit vectors keeps pixel order; the 256-bit pack works within
    // each half and would interleave them. Overshoot is clamped here: 260.7 becomes 261, then 255.
    const __m128i l_w =
        _mm_packs_epi32(_mm256_castsi256_si128(l_i), _mm256_extracti128_si256(l_i, 1));
    const __m128i l_b = _mm_packus_epi16(l_w, l_w);
    _mm_storel_epi64((__m128i*)(o_d + l_x), l_b);
  }
  // Zero when fewer than eight pixels remain or the first group fails the test.
  return l_x;
}
