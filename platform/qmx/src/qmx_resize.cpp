// Legacy resize: destination pixel (x, y) samples the source region at (x / xFactor,
// y / yFactor) from its origin, with no half-pixel centring.
#include <math.h>

#include <vector>

#include "qmx_interp.h"
#include "qmx_warp.h"

namespace {

// Destination extent along one axis: the region scaled, at most the destination size.
int ScaledExtent(int i_regionSize, double i_factor, int i_dstSize) {
  const double l_scaled = floor((double)i_regionSize * i_factor + 1e-9);
  return l_scaled < (double)i_dstSize ? (int)l_scaled : i_dstSize;
}

}  // namespace

IppStatus ippiResize_8u_C1R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcROI,
                            Ipp8u* pDst, int dstStep, IppiSize dstRoiSize, double xFactor,
                            double yFactor, int interpolation) {
  IppStatus l_status = qmx::CheckImage(pSrc, srcStep, srcSize, 1);
  if (l_status == ippStsNoErr) l_status = qmx::CheckImage(pDst, dstStep, dstRoiSize, 1);
  if (l_status != ippStsNoErr) return l_status;
  if (!(xFactor > 0.0) || !(yFactor > 0.0) || !isfinite(xFactor) || !isfinite(yFactor))
    return ippStsResizeFactorErr;
  if (!qmx::ValidInterpolation(interpolation)) return ippStsInterpolationErr;
  qmx::Source l_s;
  if (!qmx::MakeSource(pSrc, srcSize, srcStep, srcROI, &l_s)) return ippStsWrongIntersectROI;
  const int l_w = ScaledExtent(l_s.m_x1 - l_s.m_x0 + 1, xFactor, dstRoiSize.width);
  const int l_h = ScaledExtent(l_s.m_y1 - l_s.m_y0 + 1, yFactor, dstRoiSize.height);

  std::vector<float> l_xs((size_t)(l_w > 0 ? l_w : 0));
  for (int l_x = 0; l_x < l_w; ++l_x) l_xs[(size_t)l_x] = (float)(l_s.m_x0 + l_x / xFactor);
  for (int l_y = 0; l_y < l_h; ++l_y) {
    const float l_sy = (float)(l_s.m_y0 + l_y / yFactor);
    Ipp8u* l_d = qmx::Row(pDst, dstStep, l_y);
    for (int l_x = 0; l_x < l_w; ++l_x) {
      // An upscaled edge lies past the last pixel centre (but before the next pixel); the
      // samplers clamp their taps there.
      l_d[l_x] = qmx::Saturate(qmx::Sample(l_s, l_xs[(size_t)l_x], l_sy, interpolation));
    }
  }
  return ippStsNoErr;
}
