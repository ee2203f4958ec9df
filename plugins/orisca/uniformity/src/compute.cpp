// Computation of the gain and offset tables from a white and a black image.
#include "GlobalUniformity.h"
#include "uniformity_curves.h"
#include "uniformity_filters.h"
#include "uniformity_state.h"

#include <cstring>
#include <mutex>

namespace {

// Gains and offsets that take each pixel's black level to the black mean and its white
// level to the white maximum.
int computeGainOffset(const unsigned char* i_white, const unsigned char* i_black, int i_width,
                      int i_height, const uniformity::WindowBounds& i_bounds, int32_t* o_gain,
                      int32_t* o_offset, int32_t* o_mean) {
  using uniformity::centralWindowStats;
  const int l_wmax =
      centralWindowStats(i_white, i_width, i_height, i_bounds.m_whiteLower, i_bounds.m_whiteUpper)
          .m_max;
  const uniformity::WindowStats l_black =
      centralWindowStats(i_black, i_width, i_height, i_bounds.m_blackLower, i_bounds.m_blackUpper);
  // A window without any counted pixel reports a maximum and mean of 0. Once this test passes, the
  // white maximum is at least the black mean, so l_range cannot be negative.
  if (l_wmax < l_black.m_max) return GU_ERR_WHITE_BELOW;
  *o_mean = l_black.m_mean;
  const int32_t l_range = l_wmax - l_black.m_mean;
  const int32_t l_blackLevel = l_black.m_mean * 4096;
  const size_t l_count = static_cast<size_t>(i_width) * static_cast<size_t>(i_height);
  for (size_t l_i = 0; l_i < l_count; ++l_i) {
    const int32_t l_b = i_black[l_i], l_w = i_white[l_i];
    // The strict comparison keeps the divisor at 1 or more. With black mean 20 and white maximum
    // 200, a pixel with black 20 and white 110 gets gain 180 * 4096 / 90 = 8192 and offset 81920 -
    // 163840 = -81920, so the value 110 becomes 819200 >> 12 = 200.
    if (l_b < l_w) {
      o_gain[l_i] = (l_range * 4096) / (l_w - l_b);
      o_offset[l_i] = l_blackLevel - o_gain[l_i] * l_b;
    } else {
      // Gain 1 with offset 0 turns every 8-bit value into 0 after the shift by 12.
      o_gain[l_i] = 1;
      o_offset[l_i] = 0;
    }
  }
  return GU_OK;
}

}  // namespace

// Both inputs go through their filters before the gains are made, and the finished tables replace
// the stored ones under the same exclusive lock, so an applier sees either no tables or a complete
// set. A second computation is refused until GlobalUniformity_Free clears m_computed.
int GlobalUniformity_Compute(const unsigned char* i_white, unsigned char* io_black, int i_width,
                             int i_height, int i_outputType) {
  using namespace uniformity;
  State& l_s = state();
  std::unique_lock<std::shared_mutex> l_guard(l_s.m_lock);
  if (l_s.m_computed) return GU_ERR_STATE;
  if (!i_white || !io_black || i_width <= 0 || i_height <= 0) return GU_ERR_ARGUMENT;

  // Everything is built aside and installed at the end, so a failure leaves no table.
  const size_t l_count = static_cast<size_t>(i_width) * static_cast<size_t>(i_height);
  Table l_gain = allocateTable(l_count, false);
  Table l_offset = allocateTable(l_count, false);
  std::unique_ptr<unsigned char[]> l_white(new (std::nothrow) unsigned char[l_count]);
  if (!l_gain || !l_offset || !l_white) return GU_ERR_MEMORY;
  std::memcpy(l_white.get(), i_white, l_count);
  // Spikes must go before the smoothing, which would otherwise spread them over their neighbours.
  int l_rc = removeSpikes(l_white.get(), i_width, i_height, k_spikeThreshold);
  if (l_rc == GU_OK) l_rc = smoothGaussian(l_white.get(), i_width, i_height, k_smoothSize);
  if (l_rc != GU_OK) return l_rc;

  ColumnOffsets l_blackOffset;
  if (l_s.m_mode == GU_MODE_BLACK_GIVEN) {
    // Measured before the black image is smoothed, because smoothing mixes odd and even columns
    // and would hide the difference. The smoothing then changes the caller's buffer.
    l_rc = fillBlackOffsets(io_black, i_width, i_height, k_blackBlockSize, &l_blackOffset);
    if (l_rc == GU_OK) l_rc = smoothGaussian(io_black, i_width, i_height, k_smoothSize);
    if (l_rc != GU_OK) return l_rc;
  }

  int32_t l_mean = 0;
  l_rc = computeGainOffset(l_white.get(), io_black, i_width, i_height, l_s.m_bounds, l_gain.get(),
                           l_offset.get(), &l_mean);
  if (l_rc != GU_OK) return l_rc;
  if (i_outputType != GU_OUTPUT_STRETCH && i_outputType != GU_OUTPUT_NONE &&
      i_outputType != GU_OUTPUT_TONE_CURVE)
    return GU_ERR_ARGUMENT;
  l_white.reset();

  // Offsets of another size (a mode-1 computation after a size change) count as zero.
  const ColumnOffsets& l_offsets = l_s.m_mode == GU_MODE_BLACK_GIVEN ? l_blackOffset
                                                                     : l_s.m_blackOffset;
  const bool l_haveOffsets = l_offsets.m_bands && l_offsets.m_width == i_width &&
                             l_offsets.m_height == i_height;
  GainTables l_tables;
  // io_black must hold the same levels the gains were computed from, since the compact form
  // rebuilds each offset from them.
  if (!packTables(l_gain.get(), l_offset.get(), io_black, i_width, i_height, l_mean,
                  l_haveOffsets ? &l_offsets : nullptr, &l_tables))
    return GU_ERR_MEMORY;

  // No step from here on can fail, so the state changes as a whole.
  l_s.m_outputType.store(i_outputType);
  if (i_outputType == GU_OUTPUT_TONE_CURVE) buildToneCurve(l_s.m_toneCurve);
  if (l_s.m_mode == GU_MODE_BLACK_GIVEN) l_s.m_blackOffset = std::move(l_blackOffset);
  l_s.m_tables = std::move(l_tables);
  l_s.m_computed = true;
  return GU_OK;
}
