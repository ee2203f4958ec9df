// Chamfer distance with the same weight, 4, for the straight and the diagonal steps: two
// passes, forward over the neighbours already visited, then backward.
#include <algorithm>

#include "DTPR_Primitives.h"

namespace {

// Builds the distance map directly in o_distance: zero pixels seed it, the others start at 255,
// and each sweep lowers a pixel to its best visited neighbour plus one step. The source is read
// only while seeding, pixel by pixel, so both pointers may name the same buffer.
const int kStep = 4;

// The sum is formed as int: in 8 bits, 254 + 4 would wrap to 2.
unsigned char stepFrom(unsigned char i_v) { return (unsigned char)std::min(255, i_v + kStep); }

}  // namespace

int DTPR_DistanceTransform4(const unsigned char* i_map, int i_rows, int i_cols,
                            unsigned char* o_distance) {
  if (i_map == nullptr || o_distance == nullptr || i_rows < 0 || i_cols < 0)
    return DTPR_ERR_ARGUMENT;
  auto at = [&](int y, int x) -> unsigned char& { return o_distance[(int64_t)y * i_cols + x]; };
  const int64_t l_pixels = (int64_t)i_rows * i_cols;
  for (int64_t i = 0; i < l_pixels; ++i) o_distance[i] = i_map[i] == 0 ? 0 : 255;
  for (int y = 0; y < i_rows; ++y)
    for (int x = 0; x < i_cols; ++x) {
      unsigned char& l_d = at(y, x);
      if (x > 0) l_d = std::min(l_d, stepFrom(at(y, x - 1)));
      if (y == 0) continue;
      for (int dx = -1; dx <= 1; ++dx)
        if (x + dx >= 0 && x + dx < i_cols) l_d = std::min(l_d, stepFrom(at(y - 1, x + dx)));
    }
  // Brings in distances from the right and from below: a row 1 1 0 is 255 255 0 after the forward
  // pass and 8 4 0 after this one.
  for (int y = i_rows - 1; y >= 0; --y)
    for (int x = i_cols - 1; x >= 0; --x) {
      unsigned char& l_d = at(y, x);
      if (x + 1 < i_cols) l_d = std::min(l_d, stepFrom(at(y, x + 1)));
      if (y + 1 == i_rows) continue;
      for (int dx = -1; dx <= 1; ++dx)
        if (x + dx >= 0 && x + dx < i_cols) l_d = std::min(l_d, stepFrom(at(y + 1, x + dx)));
    }
  return DTPR_OK;
}
