// The process-wide state, its compact tables, its mode, type and release.
#include "GlobalUniformity.h"
#include "uniformity_state.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

namespace uniformity {

State& state() {
  // Never destroyed: frames may still be corrected by threads that outlive main.
  static State* s_state = new State;
  return *s_state;
}

// Leaves the values uninitialised unless i_cleared is set. A count of 0 also gives null, so
// callers see it as a failed allocation.
Table allocateTable(size_t i_count, bool i_cleared) {
  if (i_count == 0 || i_count > std::numeric_limits<size_t>::max() / sizeof(int32_t) / 2)
    return nullptr;
  Table l_t(new (std::nothrow) int32_t[i_count]);
  if (l_t && i_cleared) std::memset(l_t.get(), 0, i_count * sizeof(int32_t));
  return l_t;
}

// At width 40, index 241 is row 6, column 1; with bands of 5 rows it reads entry 1 of band 1.
int32_t ColumnOffsets::at(size_t i_index) const {
  const size_t l_w = static_cast<size_t>(m_width);
  return row(static_cast<int>(i_index / l_w))[i_index % l_w];
}

void GainTables::at(size_t i_index, int32_t* o_gain, int32_t* o_offset) const {
  const int32_t l_gain = m_gain[i_index];
  // A gain of 0 marks an exception. Otherwise the offset is rebuilt: mean 20, gain 8192 and black
  // 20 give 81920 - 163840 = -81920.
  if (l_gain != 0) {
    *o_gain = l_gain;
    *o_offset = m_blackMean * 4096 - l_gain * m_black[i_index];
    return;
  }
  // The search relies on the ascending order of the exceptions. The result is used without an end
  // check because packTables adds an entry for every gain it stores as 0.
  const auto l_it =
      std::lower_bound(m_exceptions.begin(), m_exceptions.end(), i_index,
                       [](const Exception& i_e, size_t i_i) { return i_e.m_index < i_i; });
  *o_gain = l_it->m_gain;
  *o_offset = l_it->m_offset;
}

// Fills a local table and moves it out at the end, so o_tables is untouched on failure.
bool packTables(const int32_t* i_gain, const int32_t* i_offset, const unsigned char* i_black,
                int i_width, int i_height, int32_t i_mean, const ColumnOffsets* i_offsets,
                GainTables* o_tables) {
  const size_t l_count = static_cast<size_t>(i_width) * static_cast<size_t>(i_height);
  GainTables l_t;
  l_t.m_width = i_width;
  l_t.m_height = i_height;
  l_t.m_blackMean = i_mean;
  l_t.m_gain.reset(new (std::nothrow) int16_t[l_count]);
  l_t.m_black.reset(new (std::nothrow) uint8_t[l_count]);
  if (!l_t.m_gain || !l_t.m_black) return false;
  std::memcpy(l_t.m_black.get(), i_black, l_count);
  // A value below the threshold plus its column offset must stay below 256.
  const int32_t l_offsetLimit = 256 - k_blackOffsetThreshold;
  const size_t l_w = static_cast<size_t>(i_width);
  // Growing the exception list can throw, unlike the nothrow allocations above; both end as false.
  try {
    for (size_t l_y = 0; l_y < static_cast<size_t>(i_height); ++l_y) {
      const int16_t* l_c = i_offsets ? i_offsets->row(static_cast<int>(l_y)) : nullptr;
      for (size_t l_x = 0, l_i = l_y * l_w; l_x < l_w; ++l_x, ++l_i) {
        const int32_t l_gain = i_gain[l_i];
        // The gain must be positive because 0 is the exception mark, and under 32768 to fit
        // int16_t. The offset must match the rebuilt one exactly. A column offset of 206 or more
        // also forces an exception.
        const bool l_compact = l_gain > 0 && l_gain < 32768 &&
                               i_offset[l_i] == i_mean * 4096 - l_gain * i_black[l_i] &&
                               (!l_c || l_c[l_x] < l_offsetLimit);
        l_t.m_gain[l_i] = static_cast<int16_t>(l_compact ? l_gain : 0);
        // Pixels are visited in index order, which keeps the list sorted for the search in
        // GainTables::at.
        if (!l_compact)
          l_t.m_exceptions.push_back(Exception{static_cast<uint32_t>(l_i), l_gain, i_offset[l_i]});
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  *o_tables = std::move(l_t);
  return true;
}

bool tablesHeld() {
  State& l_s = state();
  std::shared_lock<std::shared_mutex> l_guard(l_s.m_lock);
  return l_s.m_tables.m_gain || l_s.m_tables.m_black || l_s.m_blackOffset.m_bands;
}

}  // namespace uniformity

using uniformity::State;

// Existing tables stay as they are; the mode is read by the next computation and the next release.
int GlobalUniformity_SetMode(int i_mode) {
  if (i_mode != GU_MODE_BLACK_GIVEN && i_mode != GU_MODE_RECOMPUTE) return GU_ERR_ARGUMENT;
  State& l_s = uniformity::state();
  std::unique_lock<std::shared_mutex> l_guard(l_s.m_lock);
  l_s.m_mode = i_mode;
  return GU_OK;
}

// The atomic lets this read go without the lock, so it does not wait for a running computation.
// The type stays set after a release.
int GlobalUniformity_GetType(void) { return uniformity::state().m_outputType.load(); }

int GlobalUniformity_Free(void) {
  State& l_s = uniformity::state();
  std::unique_lock<std::shared_mutex> l_guard(l_s.m_lock);
  // Released whether or not the last computation completed, so nothing is left behind.
  l_s.m_tables = uniformity::GainTables();
  // In the other mode the offsets survive, so that the next computation can use them if its image
  // has the same size.
  if (l_s.m_mode == GU_MODE_BLACK_GIVEN) l_s.m_blackOffset = uniformity::ColumnOffsets();
  l_s.m_computed = false;
  return GU_OK;
}

const char* GlobalUniformity_GetVersion(void) { return "GlobalUniformity library v1.5"; }
