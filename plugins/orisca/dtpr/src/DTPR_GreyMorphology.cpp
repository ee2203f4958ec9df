// Grey-level dilation and erosion over a structuring element given as a list of offsets, with
// mirrored borders, and the closing built from them.
#include <stdlib.h>

#include <algorithm>

#include "DTPR_Primitives.h"

namespace {

// Index i folded into 0..n-1 by mirroring about the first and the last index; any offset,
// however far, lands inside.
int64_t mirror(int64_t i_i, int64_t i_n) {
  if (i_n == 1) return 0;
  const int64_t l_period = 2 * (i_n - 1);
  int64_t l_i = i_i % l_period;
  if (l_i < 0) l_i += l_period;
  return l_i < i_n ? l_i : l_period - l_i;
}

bool valid(const unsigned char* i_src, int i_rows, int i_cols, const int* i_dx, const int* i_dy,
           int i_count, const unsigned char* o_dst) {
  return i_src != nullptr && o_dst != nullptr && i_dx != nullptr && i_dy != nullptr &&
         i_count > 0 && i_rows > 0 && i_cols > 0 && i_src != o_dst;
}

// o(x, y) = best over k of i(x + sign dx, y + sign dy); the dilation reads the reflected
// element (sign -1), the erosion the element itself (sign +1).
template <typename Better>
void rank(const unsigned char* i_src, int i_rows, int i_cols, const int* i_dx, const int* i_dy,
          int i_count, int i_sign, Better i_better, unsigned char* o_dst) {
  for (int y = 0; y < i_rows; ++y)
    for (int x = 0; x < i_cols; ++x) {
      int l_best = -1;
      for (int k = 0; k < i_count; ++k) {
        const int64_t l_x = mirror((int64_t)x + (int64_t)i_sign * i_dx[k], i_cols);
        const int64_t l_y = mirror((int64_t)y + (int64_t)i_sign * i_dy[k], i_rows);
        const int l_v = i_src[l_y * i_cols + l_x];
        if (l_best < 0 || i_better(l_v, l_best)) l_best = l_v;
      }
      o_dst[(int64_t)y * i_cols + x] = (unsigned char)l_best;
    }
}

}  // namespace

int DTPR_GreyDilate(const unsigned char* i_src, int i_rows, int i_cols, const int* i_dx,
                    const int* i_dy, int i_count, unsigned char* o_dst) {
  if (!valid(i_src, i_rows, i_cols, i_dx, i_dy, i_count, o_dst)) return DTPR_ERR_ARGUMENT;
  rank(
      i_src, i_rows, i_cols, i_dx, i_dy, i_count, -1, [](int a, int b) { return a > b; }, o_dst);
  return DTPR_OK;
}

int DTPR_GreyErode(const unsigned char* i_src, int i_rows, int i_cols, const int* i_dx,
                   const int* i_dy, int i_count, unsigned char* o_dst) {
  if (!valid(i_src, i_rows, i_cols, i_dx, i_dy, i_count, o_dst)) return DTPR_ERR_ARGUMENT;
  rank(
      i_src, i_rows, i_cols, i_dx, i_dy, i_count, 1, [](int a, int b) { return a < b; }, o_dst);
  return DTPR_OK;
}

int DTPR_GreyClose(const unsigned char* i_src, int i_rows, int i_cols, const int* i_dx,
                   const int* i_dy, int i_count, unsigned char* o_dst) {
  if (o_dst == nullptr || i_rows <= 0 || i_cols <= 0) return DTPR_ERR_ARGUMENT;
  unsigned char* l_dilated = (unsigned char*)malloc((size_t)i_rows * (size_t)i_cols);
  if (l_dilated == nullptr) return DTPR_ERR_MEMORY;
  int l_rc = DTPR_GreyDilate(i_src, i_rows, i_cols, i_dx, i_dy, i_count, l_dilated);
  if (l_rc == DTPR_OK) l_rc = DTPR_GreyErode(l_dilated, i_rows, i_cols, i_dx, i_dy, i_count, o_dst);
  free(l_dilated);
  return l_rc;
}
