// Geometric transforms: remap, legacy resize and backward perspective warp.
// Interpolation: IPPI_INTER_NN, IPPI_INTER_LINEAR, or IPPI_INTER_CUBIC (the cubic polynomial
// through four neighbours on each axis, results rounded and saturated to 0..255).
#pragma once

#include "qmx_types.h"

// dst(x, y) = src sampled at (xMap(x, y), yMap(x, y)), coordinates relative to the image
// origin. Points that fall outside srcROI leave their destination pixel untouched; taps of the
// interpolation are clamped to the source region.
QMX_API IppStatus ippiRemap_8u_C1R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep,
                                   IppiRect srcROI, const Ipp32f* pxMap, int xMapStep,
                                   const Ipp32f* pyMap, int yMapStep, Ipp8u* pDst, int dstStep,
                                   IppiSize dstRoiSize, int interpolation);

// Scales the region srcROI by (xFactor, yFactor): destination pixel (x, y) samples the source
// at (srcROI.x + x / xFactor, srcROI.y + y / yFactor), without half-pixel centring, taps clamped
// to the region. Writes the region's scaled size (rounded down), at most dstRoiSize.
QMX_API IppStatus ippiResize_8u_C1R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep,
                                    IppiRect srcROI, Ipp8u* pDst, int dstStep, IppiSize dstRoiSize,
                                    double xFactor, double yFactor, int interpolation);

// Destination pixel (x, y) of dstROI takes the source value at the point
// ((c00 x + c01 y + c02) / w, (c10 x + c11 y + c12) / w), w = c20 x + c21 y + c22, when that
// point lies inside srcROI; otherwise it keeps its value.
QMX_API IppStatus ippiWarpPerspectiveBack_8u_C1R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep,
                                                 IppiRect srcROI, Ipp8u* pDst, int dstStep,
                                                 IppiRect dstROI, const double coeffs[3][3],
                                                 int interpolation);
