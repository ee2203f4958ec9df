// 5 x 5 chamfer distance transform in two raster passes.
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

IppStatus ippiDistanceTransform_5x5_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst,
                                           int dstStep, IppiSize roiSize, Ipp32s* pMetrics) {
  if (pMetrics == nullptr) return ippStsNullPtrErr;
  IppStatus l_status = qmx::CheckImage(pSrc, srcStep, roiSize, 1);
  if (l_status == ippStsNoErr) l_status = qmx::CheckImage(pDst, dstStep, roiSize, 1);
  if (l_status != ippStsNoErr) return l_status;
  const int l_a = pMetrics[0], l_b = pMetrics[1], l_c = pMetrics[2];
  if (l_a <= 0 || l_b <= 0 || l_c <= 0 || l_a > 255 || l_b > 255 || l_c > 255)
    return ippStsBadArgErr;

  // Distances in a buffer with two guard pixels on every side. Values stay far from overflow:
  // every distance is capped at kFar, and kFar plus a step still fits.
  const int kFar = 1 << 20;
  const int l_w = roiSize.width, l_h = roiSize.height;
  const ptrdiff_t l_stride = l_w + 4;
  std::vector<int> l_d((size_t)l_stride * (size_t)(l_h + 4), kFar);
  auto l_at = [&](int i_x, int i_y) -> int& { return l_d[(size_t)((i_y + 2) * l_stride + i_x + 2)]; };
  for (int l_y = 0; l_y < l_h; ++l_y) {
    const Ipp8u* l_s = qmx::Row(pSrc, srcStep, l_y);
    for (int l_x = 0; l_x < l_w; ++l_x) l_at(l_x, l_y) = l_s[l_x] == 0 ? 0 : kFar;
  }
  // Neighbours already visited by the forward pass (dx, dy, weight index); the backward pass uses
  // them mirrored.
  const int l_nb[8][3] = {{-1, 0, 0}, {-1, -1, 1}, {0, -1, 0}, {1, -1, 1},
                          {-2, -1, 2}, {-1, -2, 2}, {1, -2, 2}, {2, -1, 2}};
  const int l_weight[3] = {l_a, l_b, l_c};
  ptrdiff_t l_off[8];
  for (int l_k = 0; l_k < 8; ++l_k) l_off[l_k] = l_nb[l_k][1] * l_stride + l_nb[l_k][0];
  for (int l_y = 0; l_y < l_h; ++l_y) {
    int* l_p = &l_at(0, l_y);
    for (int l_x = 0; l_x < l_w; ++l_x, ++l_p) {
      int l_v = *l_p;
      for (int l_k = 0; l_k < 8; ++l_k) {
        const int l_n = l_p[l_off[l_k]] + l_weight[l_nb[l_k][2]];
        if (l_n < l_v) l_v = l_n;
      }
      *l_p = l_v < kFar ? l_v : kFar;
    }
  }
  for (int l_y = l_h - 1; l_y >= 0; --l_y) {
    int* l_p = &l_at(l_w - 1, l_y);
    for (int l_x = l_w - 1; l_x >= 0; --l_x, --l_p) {
      int l_v = *l_p;
      for (int l_k = 0; l_k < 8; ++l_k) {
        const int l_n = l_p[-l_off[l_k]] + l_weight[l_nb[l_k][2]];
        if (l_n < l_v) l_v = l_n;
      }
      *l_p = l_v < kFar ? l_v : kFar;
    }
  }
  for (int l_y = 0; l_y < l_h; ++l_y) {
    Ipp8u* l_o = qmx::Row(pDst, dstStep, l_y);
    for (int l_x = 0; l_x < l_w; ++l_x) {
      const int l_v = l_at(l_x, l_y);
      l_o[l_x] = (Ipp8u)(l_v > 255 ? 255 : l_v);
    }
  }
  return ippStsNoErr;
}
