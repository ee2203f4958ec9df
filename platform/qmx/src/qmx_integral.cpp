// Integral images and rectangle standard deviation.
#include <emmintrin.h>
#include <math.h>

#include <vector>

#include "qmx_check.h"
#include "qmx_integral.h"

// Turns an image into running sums of pixels and of their squares, then gets the spread of a
// rectangle from four entries of each, at a cost that does not depend on the rectangle's size. The
// second function reads the two tables the first one writes; val and valSqr drop out of its
// differences, up to rounding. The tables have one more row and column than the image, so a
// rectangle at the top or left edge needs no special case.
IppStatus ippiSqrIntegral_8u32f64f_C1R(const Ipp8u* pSrc, int srcStep, Ipp32f* pDst, int dstStep,
                                       Ipp64f* pSqr, int sqrStep, IppiSize roiSize, Ipp32f val,
                                       Ipp64f valSqr) {
  if (pDst == nullptr || pSqr == nullptr) return ippStsNullPtrErr;
  const IppStatus l_status = qmx::CheckImage(pSrc, srcStep, roiSize, 1);
  if (l_status != ippStsNoErr) return l_status;
  const int l_w = roiSize.width;
  if ((long long)dstStep < (long long)(l_w + 1) * (long long)sizeof(Ipp32f) ||
      (long long)sqrStep < (long long)(l_w + 1) * (long long)sizeof(Ipp64f))
    return ippStsStepErr;
  // Column sums are exact in double (below 2^53 for any image that fits in memory); each
  // single-precision entry is their one rounding. The squares add up on the row above, exactly.
  std::vector<double> l_sum((size_t)l_w + 1, 0.0);
  Ipp32f* l_d0 = pDst;
  Ipp64f* l_q0 = pSqr;
  for (int l_x = 0; l_x <= l_w; ++l_x) {
    l_d0[l_x] = val;
    l_q0[l_x] = valSqr;
  }
  const double l_val = val;
  for (int l_y = 0; l_y < roiSize.height; ++l_y) {
    const Ipp8u* l_s = qmx::Row(pSrc, srcStep, l_y);
    Ipp32f* l_d = qmx::Row(pDst, dstStep, l_y + 1);
    Ipp64f* l_q = qmx::Row(pSqr, sqrStep, l_y + 1);
    const Ipp64f* l_above = qmx::Row(pSqr, sqrStep, l_y);
    l_d[0] = val;
    l_q[0] = valSqr;
    int64_t l_rowSum = 0, l_rowSqr = 0;
    double* l_col = l_sum.data() + 1;
    for (int l_x = 0; l_x < l_w; ++l_x) {
      const int64_t l_v = l_s[l_x];
      l_rowSum += l_v;
      l_rowSqr += l_v * l_v;
      // Adding this row's prefix sum to the column's total gives the sum of the whole block above
      // and to the left, this pixel included. Rows (1, 2) and (3, 4) give 1, 3 and then 4, 10.
      l_col[l_x] += (double)l_rowSum;
      l_d[l_x + 1] = (Ipp32f)(l_col[l_x] + l_val);
      l_q[l_x + 1] = l_above[l_x + 1] + (double)l_rowSqr;
    }
  }
  return ippStsNoErr;
}

// The variance is the mean of the squares minus the square of the mean: pixels 1 and 3 have sum 4
// and squares 10, so 5 - 4 = 1. No table size is passed in, so the caller must keep the rectangle
// inside the tables for every destination pixel.
IppStatus ippiRectStdDev_32f_C1R(const Ipp32f* pSrc, int srcStep, const Ipp64f* pSqr, int sqrStep,
                                 Ipp32f* pDst, int dstStep, IppiSize roiSize, IppiRect rect) {
  if (pSrc == nullptr || pSqr == nullptr) return ippStsNullPtrErr;
  const IppStatus l_status = qmx::CheckImage(pDst, dstStep, roiSize, (int)sizeof(Ipp32f));
  if (l_status != ippStsNoErr) return l_status;
  if (rect.width <= 0 || rect.height <= 0) return ippStsSizeErr;
  if (srcStep <= 0 || sqrStep <= 0) return ippStsStepErr;
  // Means are taken as products with 1 / n, in both loops alike.
  const double l_inv = 1.0 / ((double)rect.width * (double)rect.height);
  const __m128d l_invv = _mm_set1_pd(l_inv), l_zero = _mm_setzero_pd();
  const int l_rw = rect.width;
  for (int l_y = 0; l_y < roiSize.height; ++l_y) {
    // The rows at the rectangle's top and bottom edges, starting at its left edge; l_rw further on
    // is the right edge. The bottom row is rect.height down, not one less, because an entry covers
    // only the rows before it.
    const Ipp32f* l_s0 = qmx::Row(pSrc, srcStep, l_y + rect.y) + rect.x;
    const Ipp32f* l_s1 = qmx::Row(pSrc, srcStep, l_y + rect.y + rect.height) + rect.x;
    const Ipp64f* l_q0 = qmx::Row(pSqr, sqrStep, l_y + rect.y) + rect.x;
    const Ipp64f* l_q1 = qmx::Row(pSqr, sqrStep, l_y + rect.y + rect.height) + rect.x;
    Ipp32f* l_d = qmx::Row(pDst, dstStep, l_y);
    int l_x = 0;
    // Two pixels at a time, with the scalar loop's operations in its order.
    auto l_f2 = [](const Ipp32f* i_p) {
      // Loads just the 8 bytes of two floats; a full 16-byte load could read past the end of the
      // row.
      return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64((const __m128i*)(const void*)i_p)));
    };
    for (; l_x + 2 <= roiSize.width; l_x += 2) {
      const __m128d l_sum = _mm_sub_pd(_mm_sub_pd(l_f2(l_s1 + l_x + l_rw), l_f2(l_s1 + l_x)),
                                       _mm_sub_pd(l_f2(l_s0 + l_x + l_rw), l_f2(l_s0 + l_x)));
      const __m128d l_sqr =
          _mm_sub_pd(_mm_sub_pd(_mm_loadu_pd(l_q1 + l_x + l_rw), _mm_loadu_pd(l_q1 + l_x)),
                     _mm_sub_pd(_mm_loadu_pd(l_q0 + l_x + l_rw), _mm_loadu_pd(l_q0 + l_x)));
      const __m128d l_mean = _mm_mul_pd(l_sum, l_invv);
      const __m128d l_var = _mm_sub_pd(_mm_mul_pd(l_sqr, l_invv), _mm_mul_pd(l_mean, l_mean));
      // Rounding can push the variance of a flat rectangle slightly below zero, and the clamp
      // keeps the square root from giving NaN.
      const __m128 l_sd = _mm_cvtpd_ps(_mm_sqrt_pd(_mm_max_pd(l_var, l_zero)));
      _mm_storel_epi64((__m128i*)(void*)(l_d + l_x), _mm_castps_si128(l_sd));
    }
    for (; l_x < roiSize.width; ++l_x) {
      const double l_sum = ((double)l_s1[l_x + l_rw] - (double)l_s1[l_x]) -
                           ((double)l_s0[l_x + l_rw] - (double)l_s0[l_x]);
      const double l_sqr = (l_q1[l_x + l_rw] - l_q1[l_x]) - (l_q0[l_x + l_rw] - l_q0[l_x]);
      const double l_mean = l_sum * l_inv;
      const double l_var = l_sqr * l_inv - l_mean * l_mean;
      l_d[l_x] = l_var > 0.0 ? (Ipp32f)sqrt(l_var) : 0.0f;
    }
  }
  return ippStsNoErr;
}
