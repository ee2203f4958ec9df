// The two outer rows and columns, where the 5 x 5 window does not fit.
#include "deconvolution_filter.h"

#include <initializer_list>

namespace deconvolution {

void filterBorderRow(const unsigned char* i_up, const unsigned char* i_row,
                     const unsigned char* i_down, const unsigned char* i_vertical,
                     unsigned char* io_out, int i_width) {
  const int l_lastX = i_width - 1;
  // Truncating mean of four: the sum is at most 1020, so the result fits a byte; 0 + 10 + 10 + 1
  // gives 21 >> 2 = 5.
  auto l_mean = [](int i_sum) { return static_cast<unsigned char>(i_sum >> 2); };
  for (int l_x : {0, 1})
    io_out[l_x] = l_mean(i_row[l_x] + i_up[l_x] + i_down[l_x] + i_row[l_x + 1]);
  // io_out must not be i_row: the last column reads its left neighbour after that one has been
  // written.
  for (int l_x : {l_lastX - 1, l_lastX})
    io_out[l_x] = l_mean(i_row[l_x] + i_up[l_x] + i_down[l_x] + i_row[l_x - 1]);
  if (!i_vertical) return;
  for (int l_x = 2; l_x <= l_lastX - 2; ++l_x)
    io_out[l_x] = l_mean(i_row[l_x] + i_row[l_x - 1] + i_row[l_x + 1] + i_vertical[l_x]);
}

}  // namespace deconvolution
