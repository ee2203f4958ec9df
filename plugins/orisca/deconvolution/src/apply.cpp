#include "Deconvolution.h"
#include "GlobalUniformity.h"
#include "deconvolution_alloc.h"
#include "deconvolution_filter.h"

#include <cstring>

int Deconvolution_Apply(const unsigned char* i_src, unsigned char* o_dst, int i_width, int i_height) {
  if (!i_src || !o_dst || i_width <= 0 || i_height <= 0) return DECONV_ERR_ARGUMENT;
  const uint64_t l_count = uint64_t(i_width) * uint64_t(i_height);
  // Too small for the 5 x 5 window and the two-pixel borders: nothing to filter.
  if (i_width < 5 || i_height < 5) {
    std::memcpy(o_dst, i_src, static_cast<size_t>(l_count));
    return DECONV_OK;
  }
  auto l_std = deconvolution::allocate<float>(l_count);
  if (!l_std) return DECONV_ERR_MEMORY;
  auto l_work = deconvolution::allocate<float>(deconvolution::innerWorkFloats(i_width));
  if (!l_work) return DECONV_ERR_MEMORY;
  const int l_rc = Deconvolution_LocalStdDev(i_src, i_width, i_height, deconvolution::k_radius, l_std.get());
  if (l_rc != DECONV_OK) return l_rc;

  const deconvolution::ValueWindow l_window =
      GlobalUniformity_GetType() == GU_OUTPUT_NONE ? deconvolution::ValueWindow{0, 255}
                                                   : deconvolution::ValueWindow{10, 240};
  std::memcpy(o_dst, i_src, static_cast<size_t>(l_count));
  deconvolution::filterInner(i_src, l_std.get(), o_dst, i_width, i_height, l_window, l_work.get());
  deconvolution::filterBorders(i_src, o_dst, i_width, i_height);
  return DECONV_OK;
}

const char* Deconvolution_GetVersion(void) { return "Deconvolution library v1.5"; }
