// The crop's quarter-size image: block means, then a 5 x 5 rank filter over a bright border.
#include <stdlib.h>
#include <string.h>

#include "DTPR.h"
#include "DTPR_Crop.h"
#include "qmx.h"

namespace {
const int g_i_block = 4;
const int g_i_mask = 5;
}  // namespace

void DTPR_CropReduce(const unsigned char* i_source, int i_width, int i_height,
                     unsigned char* o_reduced) {
  // Integer division drops an incomplete last block: a width of 1203 gives 300 columns and leaves
  // 3 source pixels unread.
  const int l_width = i_width / g_i_block;
  const int l_height = i_height / g_i_block;
  for (int y = 0; y < l_height; ++y) {
    for (int x = 0; x < l_width; ++x) {
      const unsigned char* l_block =
          i_source + (int64_t)y * g_i_block * i_width + (int64_t)x * g_i_block;
      int l_sum = 0;
      for (int r = 0; r < g_i_block; ++r) {
        for (int c = 0; c < g_i_block; ++c) l_sum += l_block[(int64_t)r * i_width + c];
      }
      // The sum is at most 16 * 255 = 4080, so the mean fits a byte; it is truncated, 4079 giving
      // 254.
      o_reduced[(int64_t)y * l_width + x] = (unsigned char)(l_sum / (g_i_block * g_i_block));
    }
  }
}

int DTPR_CropRankFilter(const unsigned char* i_image, int i_width, int i_height,
                        unsigned char* o_filtered) {
  // The window reaches 4 pixels right of and below each pixel: those outside count as 255.
  const int l_step = i_width + g_i_mask - 1;
  const int64_t l_rows = (int64_t)i_height + g_i_mask - 1;
  unsigned char* l_padded = (unsigned char*)malloc((size_t)(l_step * l_rows));
  if (l_padded == nullptr) return DTPR_ERR_MEMORY;
  // The fill must precede the row copies, which overwrite all but the 4 margin columns and rows.
  memset(l_padded, 255, (size_t)(l_step * l_rows));
  for (int y = 0; y < i_height; ++y) {
    memcpy(l_padded + (int64_t)y * l_step, i_image + (int64_t)y * i_width, (size_t)i_width);
  }
  const IppiSize l_size = {i_width, i_height};
  const IppiSize l_mask = {g_i_mask, g_i_mask};
  // Anchor (0, 0) makes the window run right and down only, so no margin is needed above or left.
  // In the last two columns or rows at least 15 of the 25 values are margin, which makes the
  // median 255.
  const IppiPoint l_anchor = {0, 0};
  const IppStatus l_status =
      ippiFilterMedian_8u_C1R(l_padded, l_step, o_filtered, i_width, l_size, l_mask, l_anchor);
  // Released before the status is examined, so success and failure both free it.
  free(l_padded);
  return l_status == ippStsNoErr ? DTPR_OK : DTPR_ERR_SEGMENTATION;
}
