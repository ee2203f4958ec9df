// Backward perspective warp: the matrix maps destination points to source points.
#include "qmx_interp.h"
#include "qmx_warp.h"

// Each destination pixel is pulled from the source: the matrix turns (x, y) into homogeneous
// coordinates, division by the third gives a source position, and that position is sampled. Pixels
// whose position falls outside the source region stay as they were.
IppStatus ippiWarpPerspectiveBack_8u_C1R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep,
                                         IppiRect srcROI, Ipp8u* pDst, int dstStep, IppiRect dstROI,
                                         const double coeffs[3][3], int interpolation) {
  if (pSrc == nullptr || pDst == nullptr || coeffs == nullptr) return ippStsNullPtrErr;
  IppStatus l_status = qmx::CheckImage(pSrc, srcStep, srcSize, 1);
  if (l_status != ippStsNoErr) return l_status;
  if (dstROI.x < 0 || dstROI.y < 0 || dstROI.width <= 0 || dstROI.height <= 0) return ippStsSizeErr;
  // Columns are counted from pDst itself, not from the region's corner, so a row must reach x +
  // width bytes: a region at x = 2 of width 40 needs a step of at least 42.
  if (dstStep < dstROI.x + dstROI.width) return ippStsStepErr;
  if (!qmx::ValidInterpolation(interpolation)) return ippStsInterpolationErr;
  qmx::Source l_s;
  if (!qmx::MakeSource(pSrc, srcSize, srcStep, srcROI, &l_s)) return ippStsWrongIntersectROI;
  for (int l_y = dstROI.y; l_y < dstROI.y + dstROI.height; ++l_y) {
    Ipp8u* l_d = qmx::Row(pDst, dstStep, l_y);
    for (int l_x = dstROI.x; l_x < dstROI.x + dstROI.width; ++l_x) {
      const double l_w = coeffs[2][0] * l_x + coeffs[2][1] * l_y + coeffs[2][2];
      const double l_sx = (coeffs[0][0] * l_x + coeffs[0][1] * l_y + coeffs[0][2]) / l_w;
      const double l_sy = (coeffs[1][0] * l_x + coeffs[1][1] * l_y + coeffs[1][2]) / l_w;
      if (!l_s.ContainsD(l_sx, l_sy)) continue;  // keeps its value
      l_d[l_x] = qmx::Saturate(qmx::Sample(l_s, (float)l_sx, (float)l_sy, interpolation));
    }
  }
  return ippStsNoErr;
}
