// Neighbourhood filters: border replication, median, morphological closing, distance transform.
#pragma once

#include "qmx_types.h"

// Copies the source into the destination at (leftBorderWidth, topBorderHeight) and fills the
// rest of dstRoiSize by replicating the nearest edge pixel.
QMX_API IppStatus ippiCopyReplicateBorder_8u_C1R(const Ipp8u* pSrc, int srcStep,
                                                 IppiSize srcRoiSize, Ipp8u* pDst, int dstStep,
                                                 IppiSize dstRoiSize, int topBorderHeight,
                                                 int leftBorderWidth);

// dst(x, y) = median of src over columns x - anchor.x .. x - anchor.x + maskSize.width - 1 and
// rows y - anchor.y .. y - anchor.y + maskSize.height - 1; the caller provides those pixels
// (for instance with a replicated border). Mask sides must be odd.
QMX_API IppStatus ippiFilterMedian_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                          IppiSize dstRoiSize, IppiSize maskSize, IppiPoint anchor);

// Advanced morphology with an arbitrary structuring element (nonzero mask bytes belong to it).
QMX_API IppStatus ippiMorphAdvGetSize_8u_C1R(IppiSize roiSize, IppiSize maskSize, int* pSize);
QMX_API IppStatus ippiMorphAdvInitAlloc_8u_C1R(IppiMorphAdvState** ppState, IppiSize roiSize,
                                               const Ipp8u* pMask, IppiSize maskSize,
                                               IppiPoint anchor);
QMX_API IppStatus ippiMorphAdvFree(IppiMorphAdvState* pState);
// Dilation then erosion over roiSize (at most the size given to the state), the mask applied at
// (x + i - anchor.x, y + j - anchor.y); outside the image each step takes the nearest edge pixel
// of its own input (borderType ippBorderRepl, the only one served).
QMX_API IppStatus ippiMorphCloseBorder_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst,
                                              int dstStep, IppiSize roiSize,
                                              IppiBorderType borderType, IppiMorphAdvState* pState);

// Chamfer metrics of a kernel of size 3 (two values: side, diagonal) or 5 (three values: side,
// diagonal, knight move) for the given norm, in integer units.
QMX_API IppStatus ippiGetDistanceTransformMask_32s(int kerSize, IppiNorm norm, Ipp32s* pMetrics);
// Distance of every pixel to the nearest zero pixel with the 5 x 5 chamfer metrics, saturated
// to 255 (0 on zero pixels).
QMX_API IppStatus ippiDistanceTransform_5x5_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst,
                                                   int dstStep, IppiSize roiSize, Ipp32s* pMetrics);
