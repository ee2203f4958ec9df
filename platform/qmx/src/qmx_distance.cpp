// 5 x 5 chamfer distance transform in two raster passes; the neighbours in other rows are
// taken sixteen pixels at a time.
#include <emmintrin.h>
#include <string.h>

#include <vector>

#include "qmx_check.h"
#include "qmx_filter.h"

IppStatus ippiGetDistanceTransformMask_32s(int kerSize, IppiNorm norm, Ipp32s* pMetrics) {
  if (pMetrics == nullptr) return ippStsNullPtrErr;
  if (kerSize == 3) {
    const Ipp32s l_m[3][2] = {{1, 1}, {1, 2}, {2, 3}};
    if (norm < ippiNormInf || norm > ippiNormL2) return ippStsBadArgErr;
    pMetrics[0] = l_m[norm][0];
    pMetrics[1] = l_m[norm][1];
    return ippStsNoErr;
  }
  if (kerSize == 5) {
    const Ipp32s l_m[3][3] = {{1, 1, 2}, {1, 2, 3}, {4, 6, 9}};
    if (norm < ippiNormInf || norm > ippiNormL2) return ippStsBadArgErr;
    for (int l_i = 0; l_i < 3; ++l_i) pMetrics[l_i] = l_m[norm][l_i];
    return ippStsNoErr;
  }
  return ippStsSizeErr;
}

namespace {

// Distances are kept in bytes with saturating steps: a path whose length stays at or below 255
// is never cut short by the saturation, and a longer one ends at 255, the output's limit.
inline Ipp8u Step(Ipp8u i_d, Ipp8u i_w) {
  const int l_v = i_d + i_w;
  return (Ipp8u)(l_v > 255 ? 255 : l_v);
}

inline Ipp8u Min(Ipp8u i_a, Ipp8u i_b) { return i_a < i_b ? i_a : i_b; }

// The neighbours in the two rows a pass has already finished (above for the forward pass, below
// for the backward one; the mask is symmetric): o[x] = min(o[x], r1[x] + a, r1[x -+ 1] + b,
// r1[x -+ 2] + c, r2[x -+ 1] + c), r1 being the nearer row and r2 the farther.
void PreviousRows(Ipp8u* io_row, const Ipp8u* i_r1, const Ipp8u* i_r2, int i_w, Ipp8u i_a,
                  Ipp8u i_b, Ipp8u i_c) {
  const __m128i l_a = _mm_set1_epi8((char)i_a), l_b = _mm_set1_epi8((char)i_b);
  const __m128i l_c = _mm_set1_epi8((char)i_c);
  auto l_at = [](const Ipp8u* i_p) { return _mm_loadu_si128((const __m128i*)i_p); };
  int l_x = 0;
  for (; l_x + 16 <= i_w; l_x += 16) {
    __m128i l_v = l_at(io_row + l_x);
    l_v = _mm_min_epu8(l_v, _mm_adds_epu8(l_at(i_r1 + l_x), l_a));
    l_v = _mm_min_epu8(l_v, _mm_adds_epu8(l_at(i_r1 + l_x - 1), l_b));
    l_v = _mm_min_epu8(l_v, _mm_adds_epu8(l_at(i_r1 + l_x + 1), l_b));
    l_v = _mm_min_epu8(l_v, _mm_adds_epu8(l_at(i_r1 + l_x - 2), l_c));
    l_v = _mm_min_epu8(l_v, _mm_adds_epu8(l_at(i_r1 + l_x + 2), l_c));
    l_v = _mm_min_epu8(l_v, _mm_adds_epu8(l_at(i_r2 + l_x - 1), l_c));
    l_v = _mm_min_epu8(l_v, _mm_adds_epu8(l_at(i_r2 + l_x + 1), l_c));
    _mm_storeu_si128((__m128i*)(io_row + l_x), l_v);
  }
  for (; l_x < i_w; ++l_x) {
    Ipp8u l_v = io_row[l_x];
    l_v = Min(l_v, Step(i_r1[l_x], i_a));
    l_v = Min(l_v, Min(Step(i_r1[l_x - 1], i_b), Step(i_r1[l_x + 1], i_b)));
    l_v = Min(l_v, Min(Step(i_r1[l_x - 2], i_c), Step(i_r1[l_x + 2], i_c)));
    l_v = Min(l_v, Min(Step(i_r2[l_x - 1], i_c), Step(i_r2[l_x + 1], i_c)));
    io_row[l_x] = l_v;
  }
}

}  // namespace

IppStatus ippiDistanceTransform_5x5_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                           IppiSize roiSize, Ipp32s* pMetrics) {
  if (pMetrics == nullptr) return ippStsNullPtrErr;
  IppStatus l_status = qmx::CheckImage(pSrc, srcStep, roiSize, 1);
  if (l_status == ippStsNoErr) l_status = qmx::CheckImage(pDst, dstStep, roiSize, 1);
  if (l_status != ippStsNoErr) return l_status;
  if (pMetrics[0] <= 0 || pMetrics[1] <= 0 || pMetrics[2] <= 0 || pMetrics[0] > 255 ||
      pMetrics[1] > 255 || pMetrics[2] > 255)
    return ippStsBadArgErr;
  const Ipp8u l_a = (Ipp8u)pMetrics[0], l_b = (Ipp8u)pMetrics[1], l_c = (Ipp8u)pMetrics[2];

  // Two guard pixels of 255 (no path leaves the image) on every side.
  const int l_w = roiSize.width, l_h = roiSize.height;
  const ptrdiff_t l_stride = (ptrdiff_t)l_w + 4;
  std::vector<Ipp8u> l_buf((size_t)l_stride * (size_t)(l_h + 4), 255);
  auto l_row = [&](int i_y) { return l_buf.data() + (i_y + 2) * l_stride + 2; };
  for (int l_y = 0; l_y < l_h; ++l_y) {
    const Ipp8u* l_s = qmx::Row(pSrc, srcStep, l_y);
    Ipp8u* l_d = l_row(l_y);
    for (int l_x = 0; l_x < l_w; ++l_x) l_d[l_x] = l_s[l_x] == 0 ? 0 : 255;
  }
  // Forward: rows above, then the pixel on the left. Backward: rows below, then the right.
  for (int l_y = 0; l_y < l_h; ++l_y) {
    Ipp8u* l_d = l_row(l_y);
    PreviousRows(l_d, l_row(l_y - 1), l_row(l_y - 2), l_w, l_a, l_b, l_c);
    for (int l_x = 1; l_x < l_w; ++l_x) l_d[l_x] = Min(l_d[l_x], Step(l_d[l_x - 1], l_a));
  }
  for (int l_y = l_h - 1; l_y >= 0; --l_y) {
    Ipp8u* l_d = l_row(l_y);
    PreviousRows(l_d, l_row(l_y + 1), l_row(l_y + 2), l_w, l_a, l_b, l_c);
    for (int l_x = l_w - 2; l_x >= 0; --l_x) l_d[l_x] = Min(l_d[l_x], Step(l_d[l_x + 1], l_a));
  }
  for (int l_y = 0; l_y < l_h; ++l_y) memcpy(qmx::Row(pDst, dstStep, l_y), l_row(l_y), (size_t)l_w);
  return ippStsNoErr;
}
