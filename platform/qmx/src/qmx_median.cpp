// Median filter. The 5 x 5 window runs sixteen pixels at a time with SSE2 by forgetful
// selection: of the first 14 values the smallest and largest cannot be the median of 25, so both
// are dropped and the next value taken in, until three remain whose middle is the median.
#include <emmintrin.h>

#include <algorithm>
#include <vector>

#include "qmx_check.h"
#include "qmx_filter.h"

namespace {

inline void Order(__m128i& io_lo, __m128i& io_hi) {
  const __m128i l_lo = _mm_min_epu8(io_lo, io_hi);
  io_hi = _mm_max_epu8(io_lo, io_hi);
  io_lo = l_lo;
}

// One round of forgetful selection on the working set v[F .. F + N - 1]: the minimum goes to
// the front and the maximum to the back, both are dropped and value Next takes the back's place.
// Compile-time bounds keep the whole selection in registers.
template <int F, int N, int Next>
inline void Forget(__m128i* io_v) {
  for (int l_i = 1; l_i < N; ++l_i) Order(io_v[F], io_v[F + l_i]);
  for (int l_i = 1; l_i < N - 1; ++l_i) Order(io_v[F + l_i], io_v[F + N - 1]);
  io_v[F + N - 1] = io_v[Next];
  if constexpr (Next + 1 < 25) Forget<F + 1, N - 1, Next + 1>(io_v);
}

// Median of the 25 pixels (rows 0..4, columns 0..4 from i_p) of sixteen adjacent windows.
inline __m128i Median25(const Ipp8u* i_p, int i_step) {
  __m128i l_v[25];
  for (int l_r = 0; l_r < 5; ++l_r)
    for (int l_c = 0; l_c < 5; ++l_c)
      l_v[l_r * 5 + l_c] = _mm_loadu_si128((const __m128i*)(i_p + (ptrdiff_t)l_r * i_step + l_c));
  Forget<0, 14, 14>(l_v);  // eleven rounds leave v[11], v[12], v[13]
  __m128i l_a = l_v[11], l_b = l_v[12], l_c = l_v[13];
  Order(l_a, l_b);
  Order(l_b, l_c);
  Order(l_a, l_b);
  return l_b;
}

// Any window size, one pixel at a time.
Ipp8u MedianAt(const Ipp8u* i_p, int i_step, IppiSize i_mask, std::vector<Ipp8u>& io_buf) {
  io_buf.clear();
  for (int l_r = 0; l_r < i_mask.height; ++l_r)
    for (int l_c = 0; l_c < i_mask.width; ++l_c) io_buf.push_back(i_p[(ptrdiff_t)l_r * i_step + l_c]);
  auto l_mid = io_buf.begin() + (ptrdiff_t)(io_buf.size() / 2);
  std::nth_element(io_buf.begin(), l_mid, io_buf.end());
  return *l_mid;
}

}  // namespace

IppStatus ippiFilterMedian_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                  IppiSize dstRoiSize, IppiSize maskSize, IppiPoint anchor) {
  IppStatus l_status = qmx::CheckImage(pSrc, srcStep, dstRoiSize, 1);
  if (l_status == ippStsNoErr) l_status = qmx::CheckImage(pDst, dstStep, dstRoiSize, 1);
  if (l_status != ippStsNoErr) return l_status;
  if (maskSize.width <= 0 || maskSize.height <= 0 || maskSize.width % 2 == 0 ||
      maskSize.height % 2 == 0)
    return ippStsMaskSizeErr;
  if (anchor.x < 0 || anchor.x >= maskSize.width || anchor.y < 0 || anchor.y >= maskSize.height)
    return ippStsAnchorErr;

  const bool l_fast = maskSize.width == 5 && maskSize.height == 5;
  std::vector<Ipp8u> l_buf;
  for (int l_y = 0; l_y < dstRoiSize.height; ++l_y) {
    const Ipp8u* l_top = qmx::Row(pSrc, srcStep, l_y - anchor.y) - anchor.x;
    Ipp8u* l_d = qmx::Row(pDst, dstStep, l_y);
    int l_x = 0;
    if (l_fast) {
      for (; l_x + 16 <= dstRoiSize.width; l_x += 16)
        _mm_storeu_si128((__m128i*)(l_d + l_x), Median25(l_top + l_x, srcStep));
    }
    for (; l_x < dstRoiSize.width; ++l_x) l_d[l_x] = MedianAt(l_top + l_x, srcStep, maskSize, l_buf);
  }
  return ippStsNoErr;
}
