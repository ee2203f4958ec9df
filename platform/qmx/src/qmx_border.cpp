// Copy into a larger image with the edge pixels replicated around it.
#include <string.h>

#include "qmx_filter.h"
#include "qmx_interp.h"

// Builds each destination row from one source row: its first pixel repeated over the left border,
// the row itself, then its last pixel repeated up to the destination width. The right and bottom
// borders have no parameters; they are what dstRoiSize leaves over.
IppStatus ippiCopyReplicateBorder_8u_C1R(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize,
                                         Ipp8u* pDst, int dstStep, IppiSize dstRoiSize,
                                         int topBorderHeight, int leftBorderWidth) {
  IppStatus l_status = qmx::CheckImage(pSrc, srcStep, srcRoiSize, 1);
  if (l_status == ippStsNoErr) l_status = qmx::CheckImage(pDst, dstStep, dstRoiSize, 1);
  if (l_status != ippStsNoErr) return l_status;
  if (topBorderHeight < 0 || leftBorderWidth < 0 ||
      (long long)srcRoiSize.width + leftBorderWidth > dstRoiSize.width ||
      (long long)srcRoiSize.height + topBorderHeight > dstRoiSize.height)
    return ippStsSizeErr;
  const int l_sw = srcRoiSize.width;
  const int l_right = dstRoiSize.width - l_sw - leftBorderWidth;
  for (int l_y = 0; l_y < dstRoiSize.height; ++l_y) {
    // Rows above the image repeat source row 0, rows below it the last one: topBorderHeight 2 and
    // a source height of 3 give 0, 0, 0, 1, 2, 2 for l_y 0 to 5.
    const int l_sy = qmx::Clamp(l_y - topBorderHeight, 0, srcRoiSize.height - 1);
    const Ipp8u* l_s = qmx::Row(pSrc, srcStep, l_sy);
    Ipp8u* l_d = qmx::Row(pDst, dstStep, l_y);
    memset(l_d, l_s[0], (size_t)leftBorderWidth);
    memcpy(l_d + leftBorderWidth, l_s, (size_t)l_sw);
    memset(l_d + leftBorderWidth + l_sw, l_s[l_sw - 1], (size_t)l_right);
  }
  return ippStsNoErr;
}
