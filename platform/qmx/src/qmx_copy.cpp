// Copy of a region between two row steps.
#include <string.h>

#include "qmx_check.h"
#include "qmx_memory.h"

// Checks both images against the same size, then copies row by row, leaving the padding between
// rows untouched. memmove keeps a row intact when its own source and destination bytes overlap.
IppStatus ippiCopy_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                          IppiSize roiSize) {
  const IppStatus l_status = qmx::CheckImage(pSrc, srcStep, roiSize, 1);
  if (l_status != ippStsNoErr) return l_status;
  const IppStatus l_dst = qmx::CheckImage(pDst, dstStep, roiSize, 1);
  if (l_dst != ippStsNoErr) return l_dst;
  for (int l_y = 0; l_y < roiSize.height; ++l_y)
    memmove(qmx::Row(pDst, dstStep, l_y), qmx::Row(pSrc, srcStep, l_y), (size_t)roiSize.width);
  return ippStsNoErr;
}
