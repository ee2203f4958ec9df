// The process-wide state, its mode, type and release.
#include "GlobalUniformity.h"
#include "uniformity_state.h"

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

Table allocateTable(size_t i_count, bool i_cleared) {
  if (i_count == 0 || i_count > std::numeric_limits<size_t>::max() / sizeof(int32_t) / 2) return nullptr;
  Table l_t(new (std::nothrow) int32_t[i_count]);
  if (l_t && i_cleared) std::memset(l_t.get(), 0, i_count * sizeof(int32_t));
  return l_t;
}

bool tablesHeld() {
  State& l_s = state();
  std::shared_lock<std::shared_mutex> l_guard(l_s.m_lock);
  return l_s.m_gain || l_s.m_offset || l_s.m_blackOffset;
}

}  // namespace uniformity

using uniformity::State;

int GlobalUniformity_SetMode(int i_mode) {
  if (i_mode != GU_MODE_BLACK_GIVEN && i_mode != GU_MODE_RECOMPUTE) return GU_ERR_ARGUMENT;
  State& l_s = uniformity::state();
  std::unique_lock<std::shared_mutex> l_guard(l_s.m_lock);
  l_s.m_mode = i_mode;
  return GU_OK;
}

int GlobalUniformity_GetType(void) { return uniformity::state().m_outputType.load(); }

int GlobalUniformity_Free(void) {
  State& l_s = uniformity::state();
  std::unique_lock<std::shared_mutex> l_guard(l_s.m_lock);
  // Released whether or not the last computation completed, so nothing is left behind.
  l_s.m_gain.reset();
  l_s.m_offset.reset();
  l_s.m_width = l_s.m_height = 0;
  if (l_s.m_mode == GU_MODE_BLACK_GIVEN) {
    l_s.m_blackOffset.reset();
    l_s.m_blackOffsetWidth = l_s.m_blackOffsetHeight = 0;
  }
  l_s.m_computed = false;
  return GU_OK;
}

const char* GlobalUniformity_GetVersion(void) { return "GlobalUniformity library v1.5"; }
