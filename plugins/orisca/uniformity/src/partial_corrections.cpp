// The two halves of the correction on their own: the column-parity offsets alone, and the gain
// and offset alone.
#include "GlobalUniformity.h"
#include "uniformity_state.h"

#include <cstddef>
#include <mutex>

namespace {

unsigned char clampToByte(int32_t i_v) {
  return static_cast<unsigned char>(i_v < 0 ? 0 : (i_v > 255 ? 255 : i_v));
}

// Widens before multiplying, so the product is not formed in int.
size_t pixels(int i_width, int i_height) {
  return static_cast<size_t>(i_width) * static_cast<size_t>(i_height);
}

}  // namespace

// Needs the stored offsets but not a completed computation, so it still works after a release that
// kept them. Each result depends on its own source pixel alone, so source and destination may be
// the same buffer.
int GlobalUniformity_ApplyBlackOffsets(const unsigned char* i_src, unsigned char* o_dst,
                                       int i_width, int i_height) {
  uniformity::State& l_s = uniformity::state();
  std::shared_lock<std::shared_mutex> l_guard(l_s.m_lock);
  const uniformity::ColumnOffsets& l_offsets = l_s.m_blackOffset;
  if (!l_offsets.m_bands) return GU_ERR_STATE;
  if (!i_src || !o_dst) return GU_ERR_ARGUMENT;
  if (i_width != l_offsets.m_width || i_height != l_offsets.m_height) return GU_ERR_SIZE;
  const size_t l_count = pixels(i_width, i_height);
  for (size_t l_i = 0; l_i < l_count; ++l_i) {
    const int32_t l_v = i_src[l_i];
    // With an offset of +3, 40 becomes 43 while 60 passes unchanged. A negative sum is clamped to
    // 0.
    o_dst[l_i] = l_v < uniformity::k_blackOffsetThreshold ? clampToByte(l_v + l_offsets.at(l_i))
                                                          : static_cast<unsigned char>(l_v);
  }
  return GU_OK;
}

// Applies neither the column offsets nor an output curve.
int GlobalUniformity_ApplyGainOffset(const unsigned char* i_src, unsigned char* o_dst, int i_width,
                                     int i_height) {
  uniformity::State& l_s = uniformity::state();
  std::shared_lock<std::shared_mutex> l_guard(l_s.m_lock);
  // Checked under the shared lock, which keeps the tables from being replaced or released during
  // the loop.
  if (!l_s.m_computed) return GU_ERR_STATE;
  if (!i_src || !o_dst) return GU_ERR_ARGUMENT;
  const uniformity::GainTables& l_tables = l_s.m_tables;
  if (i_width != l_tables.m_width || i_height != l_tables.m_height) return GU_ERR_SIZE;
  const size_t l_count = pixels(i_width, i_height);
  for (size_t l_i = 0; l_i < l_count; ++l_i) {
    int32_t l_gain = 0;
    int32_t l_offset = 0;
    l_tables.at(l_i, &l_gain, &l_offset);
    // Gain 8192 and offset -81920 take 110 to 200 and 15 to 10. For 5 the sum is negative and the
    // clamp gives 0.
    o_dst[l_i] = clampToByte((l_gain * static_cast<int32_t>(i_src[l_i]) + l_offset) >> 12);
  }
  return GU_OK;
}
