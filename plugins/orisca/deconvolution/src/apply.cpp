// The filter one output row at a time over a ring of the five source rows it reads, so that the
// destination may be the source itself: every row is read into the ring before it is written.
#include "Deconvolution.h"
#include "GlobalUniformity.h"
#include "deconvolution_alloc.h"
#include "deconvolution_filter.h"

#include <cstddef>
#include <cstring>
#include <limits>

int Deconvolution_Apply(const unsigned char* i_src, unsigned char* o_dst, int i_width,
                        int i_height) {
  if (!i_src || !o_dst || i_width <= 0 || i_height <= 0) return DECONV_ERR_ARGUMENT;
  const uint64_t l_count = uint64_t(i_width) * uint64_t(i_height);
  // Too small for the 5 x 5 window and the two-pixel borders: nothing to filter.
  if (i_width < 5 || i_height < 5) {
    if (o_dst != i_src) std::memmove(o_dst, i_src, static_cast<size_t>(l_count));
    return DECONV_OK;
  }
  // Images beyond reach are refused before any buffer is asked for.
  if (l_count > uint64_t(std::numeric_limits<std::ptrdiff_t>::max()) / 16) return DECONV_ERR_MEMORY;
  const size_t l_w = static_cast<size_t>(i_width);
  auto l_ring = deconvolution::allocate<unsigned char>(6 * uint64_t(l_w));
  auto l_flat = deconvolution::allocate<uint8_t>(l_w);
  auto l_work = deconvolution::allocate<float>(deconvolution::innerWorkFloats(i_width));
  deconvolution::Flatness l_flatness(i_width);
  if (!l_ring || !l_flat || !l_work || !l_flatness.valid()) return DECONV_ERR_MEMORY;

  const deconvolution::ValueWindow l_window = GlobalUniformity_GetType() == GU_OUTPUT_NONE
                                                  ? deconvolution::ValueWindow{0, 255}
                                                  : deconvolution::ValueWindow{10, 240};
  unsigned char* l_out = l_ring.get() + 5 * l_w;  // the row being made
  auto l_source = [&](int i_y) -> const unsigned char* {
    return l_ring.get() + static_cast<size_t>(i_y % 5) * l_w;
  };
  auto l_take = [&](int i_y) {
    std::memcpy(l_ring.get() + static_cast<size_t>(i_y % 5) * l_w,
                i_src + static_cast<size_t>(i_y) * l_w, l_w);
  };
  for (int l_y = 0; l_y < 3; ++l_y) l_take(l_y);
  l_flatness.add(l_source(0));
  l_flatness.add(l_source(1));
  l_flatness.add(l_source(2));
  const int l_lastY = i_height - 1;
  for (int l_y = 0; l_y < i_height; ++l_y) {
    // The ring holds source rows y - 2 to y + 2 (those that exist); row y + 2 replaces y - 3.
    if (l_y >= 3) l_flatness.remove(l_source(l_y - 3));
    if (l_y >= 1 && l_y + 2 <= l_lastY) {
      l_take(l_y + 2);
      l_flatness.add(l_source(l_y + 2));
    }
    const unsigned char* l_row = l_source(l_y);
    std::memcpy(l_out, l_row, l_w);
    const unsigned char* l_vertical = nullptr;
    if (l_y >= 2 && l_y <= i_height - 3) {
      const unsigned char* const l_rows[5] = {l_source(l_y - 2), l_source(l_y - 1), l_row,
                                              l_source(l_y + 1), l_source(l_y + 2)};
      l_flatness.middleRow(l_flat.get());
      deconvolution::filterInnerRow(l_rows, l_flat.get(), l_out, i_width, l_window, l_work.get());
    } else {
      l_vertical = l_y <= 1 ? l_source(l_y + 1) : l_source(l_y - 1);
    }
    // Row 1 stands in above row 0; the last row stands in below itself.
    const unsigned char* l_up = l_source(l_y == 0 ? 1 : l_y - 1);
    const unsigned char* l_down = l_source(l_y == l_lastY ? l_y : l_y + 1);
    deconvolution::filterBorderRow(l_up, l_row, l_down, l_vertical, l_out, i_width);
    std::memcpy(o_dst + static_cast<size_t>(l_y) * l_w, l_out, l_w);
  }
  return DECONV_OK;
}

const char* Deconvolution_GetVersion(void) { return "Deconvolution library v1.5"; }
