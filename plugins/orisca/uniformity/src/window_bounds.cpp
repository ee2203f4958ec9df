// The statistics windows of the computation, read and set.
#include "GlobalUniformity.h"
#include "uniformity_state.h"

#include <mutex>

namespace {

bool isLevel(int i_v) { return i_v >= 0 && i_v <= 255; }

}  // namespace

// The new bounds take effect at the next computation; finished tables keep theirs. A window that
// admits no level, such as 100 to 101, gives empty statistics.
int GlobalUniformity_SetWindowBounds(int i_whiteUpper, int i_whiteLower, int i_blackUpper,
                                     int i_blackLower) {
  if (!isLevel(i_whiteUpper) || !isLevel(i_whiteLower) || !isLevel(i_blackUpper) ||
      !isLevel(i_blackLower))
    return GU_ERR_ARGUMENT;
  uniformity::State& l_s = uniformity::state();
  std::unique_lock<std::shared_mutex> l_guard(l_s.m_lock);
  // The values fill WindowBounds in its declaration order, so both orders must change together.
  l_s.m_bounds = {i_whiteUpper, i_whiteLower, i_blackUpper, i_blackLower};
  return GU_OK;
}

int GlobalUniformity_GetWindowBounds(int* o_whiteUpper, int* o_whiteLower, int* o_blackUpper,
                                     int* o_blackLower) {
  if (!o_whiteUpper || !o_whiteLower || !o_blackUpper || !o_blackLower) return GU_ERR_ARGUMENT;
  uniformity::State& l_s = uniformity::state();
  // One lock around all four reads keeps a concurrent change from giving a mixed set.
  std::shared_lock<std::shared_mutex> l_guard(l_s.m_lock);
  *o_whiteUpper = l_s.m_bounds.m_whiteUpper;
  *o_whiteLower = l_s.m_bounds.m_whiteLower;
  *o_blackUpper = l_s.m_bounds.m_blackUpper;
  *o_blackLower = l_s.m_bounds.m_blackLower;
  return GU_OK;
}
