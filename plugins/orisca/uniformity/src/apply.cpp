// Correction of a frame with the flat-field tables and the output curve.
#include "GlobalUniformity.h"
#include "uniformity_curves.h"
#include "uniformity_state.h"

#include <cstddef>
#include <cstring>
#include <mutex>

namespace {

using uniformity::k_blackOffsetThreshold;

inline int32_t correct(int i_v, int32_t i_blackOffset, int32_t i_gain, int32_t i_offset) {
  int32_t l_v = i_v;
  l_v += l_v < k_blackOffsetThreshold ? i_blackOffset : 0;
  const int32_t l_t = l_v < 256 ? i_gain * l_v + i_offset : l_v * 4096;
  const int32_t l_r = l_t >> 12;
  const int32_t l_low = l_r < 0 ? 0 : l_r;
  return l_low > 255 ? 255 : l_low;
}

// The full-resolution pass, specialised so that the common cases (no output curve, or no
// column offsets) run without a table lookup or a load they do not need.
template <bool t_black, bool t_curve>
void correctAll(const unsigned char* __restrict i_src, unsigned char* __restrict o_dst, size_t i_count,
                const int32_t* __restrict i_black, const int32_t* __restrict i_gain,
                const int32_t* __restrict i_offset, const unsigned char* __restrict i_map) {
  for (size_t l_i = 0; l_i < i_count; ++l_i) {
    const int32_t l_r = correct(i_src[l_i], t_black ? i_black[l_i] : 0, i_gain[l_i], i_offset[l_i]);
    o_dst[l_i] = static_cast<unsigned char>(t_curve ? i_map[l_r] : l_r);
  }
}

// Chunks pass through a local copy, so the same buffer may be source and destination
// without breaking correctAll's promise that they do not overlap.
template <bool t_black, bool t_curve>
void correctFrame(const unsigned char* i_src, unsigned char* o_dst, size_t i_count,
                  const int32_t* i_black, const int32_t* i_gain, const int32_t* i_offset,
                  const unsigned char* i_map) {
  constexpr size_t k_chunk = 4096;
  unsigned char l_in[k_chunk];
  for (size_t l_at = 0; l_at < i_count; l_at += k_chunk) {
    const size_t l_n = i_count - l_at < k_chunk ? i_count - l_at : k_chunk;
    std::memcpy(l_in, i_src + l_at, l_n);
    correctAll<t_black, t_curve>(l_in, o_dst + l_at, l_n, t_black ? i_black + l_at : nullptr,
                                 i_gain + l_at, i_offset + l_at, i_map);
  }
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
    const bool l_curve = l_s.m_outputType.load() != GU_OUTPUT_NONE;
    if (l_black && l_curve)
      correctFrame<true, true>(i_src, o_dst, l_count, l_black, l_gain, l_offset, l_map);
    else if (l_black)
      correctFrame<true, false>(i_src, o_dst, l_count, l_black, l_gain, l_offset, l_map);
    else if (l_curve)
      correctFrame<false, true>(i_src, o_dst, l_count, l_black, l_gain, l_offset, l_map);
    else
      correctFrame<false, false>(i_src, o_dst, l_count, l_black, l_gain, l_offset, l_map);
    return GU_OK;
  }

  const int l_outW = i_width / i_step, l_outH = i_height / i_step;
  size_t l_out = 0;
  for (int l_y = 0; l_y < l_outH; ++l_y) {
    const size_t l_row = static_cast<size_t>(l_y) * static_cast<size_t>(i_step) * static_cast<size_t>(i_width);
    for (int l_x = 0; l_x < l_outW; ++l_x, ++l_out) {
      const size_t l_i = l_row + static_cast<size_t>(l_x) * static_cast<size_t>(i_step);
      o_dst[l_out] = l_map[correct(i_src[l_i], l_black ? l_black[l_i] : 0, l_gain[l_i], l_offset[l_i])];
    }
  }
  return GU_OK;
}
