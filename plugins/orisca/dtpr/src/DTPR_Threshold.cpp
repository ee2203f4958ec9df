// Binarisation of the label image: dark (finger) pixels become 255.
#include "DTPR_Segmentation.h"

int DTPR_Threshold(const unsigned char* i_image, int i_rows, int i_cols, int i_threshold,
                   unsigned char* o_binary) {
  const int64_t l_pixels = (int64_t)i_rows * i_cols;
  for (int64_t i = 0; i < l_pixels; ++i) o_binary[i] = i_image[i] < i_threshold ? 255 : 0;
  return DTPR_OK;
}
