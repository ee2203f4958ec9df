// Remap through per-pixel coordinate maps. The cubic mode runs eight (AVX2) or four (SSE2)
// destination pixels at a time where all their taps lie inside the region; both compute exactly
// what the scalar sampler computes (same weights, same order of operations), so the paths agree
// bit for bit and the scalar one serves the region's edges and the row tails.
//
// The destination is cut into bands of rows, handed to the library's threads, and each band is
// walked in blocks of columns, so that the source pixels a block reads stay in the cache even
// when the maps run across the source's rows (a transposed image). Every pixel is computed
// alone, so the result does not depend on the thread count.
#include <emmintrin.h>
#include <string.h>

#include "qmx_cpu.h"
#include "qmx_interp.h"
#include "qmx_parallel.h"
#include "qmx_remap_avx2.h"
#include "qmx_warp.h"

namespace {

inline void CubicWeights4(__m128 i_t, __m128 o_w[4]) {
  const __m128 l_one = _mm_set1_ps(1.0f), l_two = _mm_set1_ps(2.0f);
  const __m128 l_sixth = _mm_set1_ps(1.0f / 6.0f), l_half = _mm_set1_ps(0.5f);
  const __m128 l_sign = _mm_set1_ps(-0.0f);
  const __m128 l_tp1 = _mm_add_ps(i_t, l_one), l_tm1 = _mm_sub_ps(i_t, l_one);
  const __m128 l_tm2 = _mm_sub_ps(i_t, l_two);
  o_w[0] = _mm_mul_ps(_mm_xor_ps(_mm_mul_ps(_mm_mul_ps(i_t, l_tm1), l_tm2), l_sign), l_sixth);
  o_w[1] = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(l_tp1, l_tm1), l_tm2), l_half);
  o_w[2] = _mm_mul_ps(_mm_xor_ps(_mm_mul_ps(_mm_mul_ps(l_tp1, i_t), l_tm2), l_sign), l_half);
  o_w[3] = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(l_tp1, i_t), l_tm1), l_sixth);
}

inline int Load32(const Ipp8u* i_p) {
  int l_v;
  memcpy(&l_v, i_p, sizeof l_v);
  return l_v;
}

// Four pixels whose 4 x 4 neighbourhoods start at i_base + i_off[p]; o_dst gets four bytes.
inline void Cubic4(const Ipp8u* i_base, int i_step, const ptrdiff_t i_off[4], const __m128 i_wx[4],
                   const __m128 i_wy[4], Ipp8u* o_dst) {
  const __m128i l_byte = _mm_set1_epi32(0xFF);
  __m128 l_sum = _mm_setzero_ps();
  for (int l_k = 0; l_k < 4; ++l_k) {
    const ptrdiff_t l_row = (ptrdiff_t)l_k * i_step;
    // Lane p: the four bytes of row k of pixel p's neighbourhood.
    const __m128i l_r =
        _mm_set_epi32(Load32(i_base + i_off[3] + l_row), Load32(i_base + i_off[2] + l_row),
                      Load32(i_base + i_off[1] + l_row), Load32(i_base + i_off[0] + l_row));
    const __m128 l_c0 = _mm_cvtepi32_ps(_mm_and_si128(l_r, l_byte));
    const __m128 l_c1 = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(l_r, 8), l_byte));
    const __m128 l_c2 = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(l_r, 16), l_byte));
    const __m128 l_c3 = _mm_cvtepi32_ps(_mm_srli_epi32(l_r, 24));
    __m128 l_h = _mm_add_ps(_mm_mul_ps(i_wx[0], l_c0), _mm_mul_ps(i_wx[1], l_c1));
    l_h = _mm_add_ps(l_h, _mm_mul_ps(i_wx[2], l_c2));
    l_h = _mm_add_ps(l_h, _mm_mul_ps(i_wx[3], l_c3));
    l_sum = _mm_add_ps(l_sum, _mm_mul_ps(i_wy[l_k], l_h));
  }
  // Round half up and saturate, as qmx::Saturate does.
  const __m128i l_i = _mm_cvttps_epi32(_mm_add_ps(l_sum, _mm_set1_ps(0.5f)));
  const __m128i l_w = _mm_packs_epi32(l_i, l_i);
  const int l_bytes = _mm_cvtsi128_si32(_mm_packus_epi16(l_w, l_w));
  memcpy(o_dst, &l_bytes, sizeof l_bytes);
}

void RemapCubicRow(const qmx::Source& i_s, const Ipp32f* i_mx, const Ipp32f* i_my, Ipp8u* o_d,
                   int i_width) {
  // Every tap inside: x0 + 1 <= x < x1 - 1 (so trunc(x) - 1 >= x0 and trunc(x) + 2 <= x1).
  const __m128 l_xlo = _mm_set1_ps((float)(i_s.m_x0 + 1)),
               l_xhi = _mm_set1_ps((float)(i_s.m_x1 - 1));
  const __m128 l_ylo = _mm_set1_ps((float)(i_s.m_y0 + 1)),
               l_yhi = _mm_set1_ps((float)(i_s.m_y1 - 1));
  const float l_bounds[4] = {(float)(i_s.m_x0 + 1), (float)(i_s.m_x1 - 1), (float)(i_s.m_y0 + 1),
                             (float)(i_s.m_y1 - 1)};
  const bool l_avx2 = qmx::HasAvx2();
  int l_x = 0;
  for (; l_x + 4 <= i_width; l_x += 4) {
    // Whole groups of eight go to the wide path; it stops at a group with a tap outside, which
    // the four-pixel step below takes.
    if (l_avx2) {
      l_x += qmx::RemapCubic8Avx2(i_s.m_data, i_s.m_step, i_mx + l_x, i_my + l_x, o_d + l_x,
                                  i_width - l_x, l_bounds);
      if (l_x + 4 > i_width) break;
    }
    const __m128 l_sx = _mm_loadu_ps(i_mx + l_x), l_sy = _mm_loadu_ps(i_my + l_x);
    const __m128 l_inside =
        _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(l_sx, l_xlo), _mm_cmplt_ps(l_sx, l_xhi)),
                   _mm_and_ps(_mm_cmpge_ps(l_sy, l_ylo), _mm_cmplt_ps(l_sy, l_yhi)));
    if (_mm_movemask_ps(l_inside) != 0xF) {
      for (int l_p = l_x; l_p < l_x + 4; ++l_p)
        if (i_s.Contains(i_mx[l_p], i_my[l_p]))
          o_d[l_p] = qmx::Saturate(qmx::SampleCubic(i_s, i_mx[l_p], i_my[l_p]));
      continue;
    }
    const __m128i l_ix = _mm_cvttps_epi32(l_sx), l_iy = _mm_cvttps_epi32(l_sy);
    __m128 l_wx[4], l_wy[4];
    CubicWeights4(_mm_sub_ps(l_sx, _mm_cvtepi32_ps(l_ix)), l_wx);
    CubicWeights4(_mm_sub_ps(l_sy, _mm_cvtepi32_ps(l_iy)), l_wy);
    int l_cx[4], l_cy[4];
    ptrdiff_t l_off[4];
    _mm_storeu_si128((__m128i*)l_cx, l_ix);
    _mm_storeu_si128((__m128i*)l_cy, l_iy);
    for (int l_p = 0; l_p < 4; ++l_p)
      l_off[l_p] = (ptrdiff_t)(l_cy[l_p] - 1) * i_s.m_step + l_cx[l_p] - 1;
    Cubic4(i_s.m_data, i_s.m_step, l_off, l_wx, l_wy, o_d + l_x);
  }
  for (; l_x < i_width; ++l_x)
    if (i_s.Contains(i_mx[l_x], i_my[l_x]))
      o_d[l_x] = qmx::Saturate(qmx::SampleCubic(i_s, i_mx[l_x], i_my[l_x]));
}

template <int kMode>
void RemapRow(const qmx::Source& i_s, const Ipp32f* i_mx, const Ipp32f* i_my, Ipp8u* o_d,
              int i_width) {
  for (int l_x = 0; l_x < i_width; ++l_x) {
    const float l_sx = i_mx[l_x], l_sy = i_my[l_x];
    if (!i_s.Contains(l_sx, l_sy)) continue;  // outside the region: left as it was
    o_d[l_x] = qmx::Saturate(qmx::Sample(i_s, l_sx, l_sy, kMode));
  }
}

// Bands of destination rows (the unit of work of a thread) and blocks of columns within them.
const int kBandRows = 16;
const int kBlockColumns = 128;

struct RemapJob {
  qmx::Source m_source;
  const Ipp32f* m_xMap;
  int m_xMapStep;
  const Ipp32f* m_yMap;
  int m_yMapStep;
  Ipp8u* m_dst;
  int m_dstStep;
  IppiSize m_size;
  int m_interpolation;
};

void RemapBands(void* i_job, int i_begin, int i_end) {
  const RemapJob& l_j = *static_cast<const RemapJob*>(i_job);
  const int l_yEnd = i_end * kBandRows < l_j.m_size.height ? i_end * kBandRows : l_j.m_size.height;
  for (int l_c0 = 0; l_c0 < l_j.m_size.width; l_c0 += kBlockColumns) {
    const int l_count = l_j.m_size.width - l_c0 < kBlockColumns ? l_j.m_size.width - l_c0
                                                                : kBlockColumns;
    for (int l_y = i_begin * kBandRows; l_y < l_yEnd; ++l_y) {
      const Ipp32f* l_mx = qmx::Row(l_j.m_xMap, l_j.m_xMapStep, l_y) + l_c0;
      const Ipp32f* l_my = qmx::Row(l_j.m_yMap, l_j.m_yMapStep, l_y) + l_c0;
      Ipp8u* l_d = qmx::Row(l_j.m_dst, l_j.m_dstStep, l_y) + l_c0;
      if (l_j.m_interpolation == IPPI_INTER_CUBIC)
        RemapCubicRow(l_j.m_source, l_mx, l_my, l_d, l_count);
      else if (l_j.m_interpolation == IPPI_INTER_LINEAR)
        RemapRow<IPPI_INTER_LINEAR>(l_j.m_source, l_mx, l_my, l_d, l_count);
      else
        RemapRow<IPPI_INTER_NN>(l_j.m_source, l_mx, l_my, l_d, l_count);
    }
  }
}

}  // namespace

IppStatus ippiRemap_8u_C1R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcROI,
                           const Ipp32f* pxMap, int xMapStep, const Ipp32f* pyMap, int yMapStep,
                           Ipp8u* pDst, int dstStep, IppiSize dstRoiSize, int interpolation) {
  if (pxMap == nullptr || pyMap == nullptr) return ippStsNullPtrErr;
  IppStatus l_status = qmx::CheckImage(pSrc, srcStep, srcSize, 1);
  if (l_status == ippStsNoErr) l_status = qmx::CheckImage(pDst, dstStep, dstRoiSize, 1);
  if (l_status == ippStsNoErr && (xMapStep < dstRoiSize.width * (int)sizeof(Ipp32f) ||
                                  yMapStep < dstRoiSize.width * (int)sizeof(Ipp32f)))
    l_status = ippStsStepErr;
  if (l_status != ippStsNoErr) return l_status;
  if (!qmx::ValidInterpolation(interpolation)) return ippStsInterpolationErr;
  RemapJob l_job;
  if (!qmx::MakeSource(pSrc, srcSize, srcStep, srcROI, &l_job.m_source))
    return ippStsWrongIntersectROI;
  l_job.m_xMap = pxMap;
  l_job.m_xMapStep = xMapStep;
  l_job.m_yMap = pyMap;
  l_job.m_yMapStep = yMapStep;
  l_job.m_dst = pDst;
  l_job.m_dstStep = dstStep;
  l_job.m_size = dstRoiSize;
  l_job.m_interpolation = interpolation;
  qmx::ParallelFor((dstRoiSize.height + kBandRows - 1) / kBandRows, RemapBands, &l_job);
  return ippStsNoErr;
}
