// The single-finger crop: find the fingertip window, copy it out.
#include <string.h>

#include "DTPR.h"
#include "DTPR_Crop.h"

int DTPR_CropBitmap(void*, const unsigned char* i_source, int i_width, int i_height,
                    unsigned char* o_destination, int i_destWidth, int i_destHeight) {
  if (o_destination == nullptr || i_destWidth != DTPR_CROP_WIDTH ||
      i_destHeight != DTPR_CROP_HEIGHT) {
    return DTPR_ERR_ARGUMENT;
  }
  int l_x = 0;
  int l_y = 0;
  const int l_status = DTPR_CropFindWindow(i_source, i_width, i_height, &l_x, &l_y);
  if (l_status != DTPR_OK) return l_status;
  // The window is placed inside the source, so every row is a plain copy.
  for (int y = 0; y < DTPR_CROP_HEIGHT; ++y) {
    memcpy(o_destination + (int64_t)y * DTPR_CROP_WIDTH,
           i_source + (int64_t)(l_y + y) * i_width + l_x, DTPR_CROP_WIDTH);
  }
  return DTPR_OK;
}
