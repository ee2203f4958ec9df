// Gaussian smoothing with floating-point weights that halves the image in both directions.
#include "GlobalUniformity.h"

#include <cmath>
#include <cstddef>

namespace {

constexpr int k_size = 5;
constexpr int k_half = k_size / 2;

// Repeats the edge pixel for window positions outside the image.
int clampIndex(int i_v, int i_n) { return i_v < 0 ? 0 : (i_v >= i_n ? i_n - 1 : i_v); }

}  // namespace

// Writes (i_width / 2) x (i_height / 2) pixels without row padding. The buffers must not overlap,
// because later windows read source rows again that earlier output would have overwritten.
int GlobalUniformity_GaussianHalve(const unsigned char* i_src, int i_width, int i_height,
                                   unsigned char* o_dst) {
  if (!i_src || !o_dst || i_width < 2 || i_height < 2) return GU_ERR_ARGUMENT;
  const double l_sigma = k_size / 6.0;
  double l_weights[k_size][k_size];
  double l_total = 0.0;
  for (int l_di = -k_half; l_di <= k_half; ++l_di)
    for (int l_dj = -k_half; l_dj <= k_half; ++l_dj) {
      const double l_w = std::exp(-0.5 * (l_di * l_di + l_dj * l_dj) / (l_sigma * l_sigma));
      l_weights[l_di + k_half][l_dj + k_half] = l_w;
      l_total += l_w;
    }
  // An odd last column or row gets no output pixel of its own: width 5 gives two, centred on
  // source columns 0 and 2, though the second window still reaches column 4.
  const int l_outW = i_width / 2, l_outH = i_height / 2;
  for (int l_y = 0; l_y < l_outH; ++l_y)
    for (int l_x = 0; l_x < l_outW; ++l_x) {
      double l_sum = 0.0;
      for (int l_di = -k_half; l_di <= k_half; ++l_di) {
        const unsigned char* l_row =
            i_src + static_cast<size_t>(clampIndex(2 * l_y + l_di, i_height)) *
                        static_cast<size_t>(i_width);
        for (int l_dj = -k_half; l_dj <= k_half; ++l_dj)
          l_sum +=
              l_weights[l_di + k_half][l_dj + k_half] * l_row[clampIndex(2 * l_x + l_dj, i_width)];
      }
      // The added 0.5 makes the cast round to nearest instead of down.
      const double l_v = l_sum / l_total + 0.5;
      o_dst[static_cast<size_t>(l_y) * static_cast<size_t>(l_outW) + static_cast<size_t>(l_x)] =
          static_cast<unsigned char>(l_v >= 255.0 ? 255 : static_cast<int>(l_v));
    }
  return GU_OK;
}
