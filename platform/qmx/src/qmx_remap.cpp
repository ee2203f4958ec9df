// Remap through per-pixel coordinate maps.
#include "qmx_interp.h"
#include "qmx_warp.h"

namespace {

template <int kMode>
void RemapRows(const qmx::Source& i_s, const Ipp32f* i_xMap, int i_xStep, const Ipp32f* i_yMap,
               int i_yStep, Ipp8u* o_dst, int i_dstStep, IppiSize i_size) {
  for (int l_y = 0; l_y < i_size.height; ++l_y) {
    const Ipp32f* l_mx = qmx::Row(i_xMap, i_xStep, l_y);
    const Ipp32f* l_my = qmx::Row(i_yMap, i_yStep, l_y);
    Ipp8u* l_d = qmx::Row(o_dst, i_dstStep, l_y);
    for (int l_x = 0; l_x < i_size.width; ++l_x) {
      const float l_sx = l_mx[l_x], l_sy = l_my[l_x];
      if (!i_s.Contains(l_sx, l_sy)) continue;  // outside the region: left as it was
      l_d[l_x] = qmx::Saturate(qmx::Sample(i_s, l_sx, l_sy, kMode));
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
  if (l_status == ippStsNoErr &&
      (xMapStep < dstRoiSize.width * (int)sizeof(Ipp32f) ||
       yMapStep < dstRoiSize.width * (int)sizeof(Ipp32f)))
    l_status = ippStsStepErr;
  if (l_status != ippStsNoErr) return l_status;
  if (!qmx::ValidInterpolation(interpolation)) return ippStsInterpolationErr;
  qmx::Source l_s;
  if (!qmx::MakeSource(pSrc, srcSize, srcStep, srcROI, &l_s)) return ippStsWrongIntersectROI;
  if (interpolation == IPPI_INTER_CUBIC)
    RemapRows<IPPI_INTER_CUBIC>(l_s, pxMap, xMapStep, pyMap, yMapStep, pDst, dstStep, dstRoiSize);
  else if (interpolation == IPPI_INTER_LINEAR)
    RemapRows<IPPI_INTER_LINEAR>(l_s, pxMap, xMapStep, pyMap, yMapStep, pDst, dstStep, dstRoiSize);
  else
    RemapRows<IPPI_INTER_NN>(l_s, pxMap, xMapStep, pyMap, yMapStep, pDst, dstStep, dstRoiSize);
  return ippStsNoErr;
}
