// Correction of a frame with the flat-field tables and the output curve.
#include "GlobalUniformity.h"
#include "uniformity_curves.h"
#include "uniformity_state.h"

#include <cstddef>
#include <mutex>

namespace {

constexpr int k_blackOffsetThreshold = 50;

inline unsigned char correct(int i_v, int32_t i_blackOffset, int32_t i_gain, int32_t i_offset,
                             const unsigned char* i_map) {
  int32_t l_v = i_v;
  if (l_v < k_blackOffsetThreshold) l_v += i_blackOffset;
  const int32_t l_t = l_v < 256 ? i_gain * l_v + i_offset : l_v * 4096;
  const int32_t l_r = l_t >> 12;
  return i_map[l_r < 0 ? 0 : (l_r > 255 ? 255 : l_r)];
}

}  // namespace

int GlobalUniformity_Apply(const unsigned char* i_src, unsigned char* o_dst, int i_width,
                           int i_height, int i_step) {
  using uniformity::State;
  State& l_s = uniformity::state();
  std::shared_lock<std::shared_mutex> l_guard(l_s.m_lock);
  if (!l_s.m_computed) return GU_ERR_STATE;
  if (!i_src || !o_dst) return GU_ERR_ARGUMENT;
  if (i_step != 1 && (i_step < 2 || i_step > 16 || i_step % 2 != 0)) return GU_ERR_ARGUMENT;
  if (i_width != l_s.m_width || i_height != l_s.m_height) return GU_ERR_SIZE;

  unsigned char l_map[256];
  uniformity::buildOutputMap(l_s.m_outputType.load(), l_s.m_toneCurve, l_map);
  const int32_t* l_gain = l_s.m_gain.get();
  const int32_t* l_offset = l_s.m_offset.get();
  // Offsets of another size (a mode-1 computation after a size change) count as zero.
  const bool l_haveBlack = l_s.m_blackOffset && l_s.m_blackOffsetWidth == i_width &&
                           l_s.m_blackOffsetHeight == i_height;
  const int32_t* l_black = l_haveBlack ? l_s.m_blackOffset.get() : nullptr;

  if (i_step == 1) {
    const size_t l_count = static_cast<size_t>(i_width) * static_cast<size_t>(i_height);
    if (l_black) {
      for (size_t l_i = 0; l_i < l_count; ++l_i)
        o_dst[l_i] = correct(i_src[l_i], l_black[l_i], l_gain[l_i], l_offset[l_i], l_map);
    } else {
      for (size_t l_i = 0; l_i < l_count; ++l_i)
        o_dst[l_i] = correct(i_src[l_i], 0, l_gain[l_i], l_offset[l_i], l_map);
    }
    return GU_OK;
  }

  const int l_outW = i_width / i_step, l_outH = i_height / i_step;
  size_t l_out = 0;
  for (int l_y = 0; l_y < l_outH; ++l_y) {
    const size_t l_row = static_cast<size_t>(l_y) * static_cast<size_t>(i_step) * static_cast<size_t>(i_width);
    for (int l_x = 0; l_x < l_outW; ++l_x, ++l_out) {
      const size_t l_i = l_row + static_cast<size_t>(l_x) * static_cast<size_t>(i_step);
      o_dst[l_out] = correct(i_src[l_i], l_black ? l_black[l_i] : 0, l_gain[l_i], l_offset[l_i], l_map);
    }
  }
  return GU_OK;
}
