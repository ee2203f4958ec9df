// Integral images and the standard deviation over a rectangle.
#pragma once

#include "qmx_types.h"

// Integral images of (roiSize.width + 1) x (roiSize.height + 1) entries: pDst(x, y) = val + sum
// of src over columns < x and rows < y (single precision), pSqr likewise with the squares
// plus valSqr (double precision). Row 0 and column 0 hold val and valSqr.
QMX_API IppStatus ippiSqrIntegral_8u32f64f_C1R(const Ipp8u* pSrc, int srcStep, Ipp32f* pDst,
                                               int dstStep, Ipp64f* pSqr, int sqrStep,
                                               IppiSize roiSize, Ipp32f val, Ipp64f valSqr);

// dst(x, y) = population standard deviation of the pixels of the rectangle
// (x + rect.x, y + rect.y, rect.width, rect.height), from the two integral images.
QMX_API IppStatus ippiRectStdDev_32f_C1R(const Ipp32f* pSrc, int srcStep, const Ipp64f* pSqr,
                                         int sqrStep, Ipp32f* pDst, int dstStep, IppiSize roiSize,
                                         IppiRect rect);
