// Pixel-wise difference of two images, saturated at 0.
#include "DTPR_Primitives.h"

int DTPR_Subtract(const unsigned char* i_a, const unsigned char* i_b, int i_rows, int i_cols,
                  unsigned char* o_dst) {
  if (i_a == nullptr || i_b == nullptr || o_dst == nullptr || i_rows < 0 || i_cols < 0)
    return DTPR_ERR_ARGUMENT;
  const int64_t l_pixels = (int64_t)i_rows * i_cols;
  // Comparing first keeps a negative difference from wrapping in the byte: 10 - 30 gives 0, not
  // 236. A zero size writes nothing.
  for (int64_t i = 0; i < l_pixels; ++i) o_dst[i] = i_a[i] > i_b[i] ? i_a[i] - i_b[i] : 0;
  return DTPR_OK;
}
