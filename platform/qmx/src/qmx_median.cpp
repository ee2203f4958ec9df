// Median filter. The 5 x 5 window runs 32 (AVX2) or 16 (SSE2) pixels at a time; other sizes
// and the row tails take one pixel at a time.
#include <emmintrin.h>

#include <algorithm>
#include <vector>

#include "qmx_check.h"
#include "qmx_cpu.h"
#include "qmx_filter.h"
#include "qmx_median_avx2.h"
#include "qmx_median_kernel.h"

namespace {

// Filters each row in stages that share the counter l_x: whole vectors first for a 5 x 5 window,
// then single pixels for what is left. The struct hands the 16-byte operations to the MedianRun
// template. Both ways pick the exact middle value, so the place where one stage hands over to the
// next does not affect the result.
struct Sse2 {
  using Type = __m128i;
  static constexpr int kLanes = 16;
  static Type Load(const Ipp8u* i_p) { return _mm_loadu_si128((const __m128i*)i_p); }
  static void Store(Ipp8u* o_p, Type i_v) { _mm_storeu_si128((__m128i*)o_p, i_v); }
  static Type Min(Type i_a, Type i_b) { return _mm_min_epu8(i_a, i_b); }
  static Type Max(Type i_a, Type i_b) { return _mm_max_epu8(i_a, i_b); }
};

// Any window size, one pixel at a time.
Ipp8u MedianAt(const Ipp8u* i_p, int i_step, IppiSize i_mask, std::vector<Ipp8u>& io_buf) {
  // Clearing keeps the capacity, so the buffer shared by the calls need not be allocated again for
  // each pixel.
  io_buf.clear();
  for (int l_r = 0; l_r < i_mask.height; ++l_r)
    for (int l_c = 0; l_c < i_mask.width; ++l_c)
      io_buf.push_back(i_p[(ptrdiff_t)l_r * i_step + l_c]);
  // The mask sides are odd, so one value is the middle: 3 x 3 gives 9 values and index 4.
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
  const bool l_avx2 = qmx::HasAvx2();
  std::vector<Ipp8u> l_buf;
  for (int l_y = 0; l_y < dstRoiSize.height; ++l_y) {
    // Top left corner of the window for column 0. With anchor (2, 2) it lies two rows up and two
    // columns left of pSrc, so the caller must have readable pixels around the region.
    const Ipp8u* l_top = qmx::Row(pSrc, srcStep, l_y - anchor.y) - anchor.x;
    Ipp8u* l_d = qmx::Row(pDst, dstStep, l_y);
    int l_x = 0;
    if (l_fast) {
      if (l_avx2) qmx::Median5x5Avx2(l_top, srcStep, l_d, dstRoiSize.width, &l_x);
      // Continues where the wider run stopped: a width of 50 goes 32, then 16, then two single
      // pixels.
      MedianRun<Sse2>(l_top, srcStep, l_d, dstRoiSize.width, &l_x);
    }
    for (; l_x < dstRoiSize.width; ++l_x)
      l_d[l_x] = MedianAt(l_top + l_x, srcStep, maskSize, l_buf);
  }
  return ippStsNoErr;
}
