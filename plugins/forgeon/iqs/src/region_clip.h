// Regions as the measurements see them: the part inside the image.
#pragma once

#include "IQSCompliance.h"

// A region of negative width or height (and nonzero area) measures no pixel, yet succeeds with
// zero sums; a region of zero area fails.
inline bool IQS_IsNegative(const IQS_Region& i_r) {
  return (i_r.w < 0 || i_r.h < 0) && i_r.w != 0 && i_r.h != 0;
}

// The part of a region inside an image of i_step columns and i_height rows. A region of
// negative size, or one wholly outside, is empty (its corner clamped into the image), so no
// loop ever runs over a size that a hostile model made up.
inline IQS_Region IQS_ClipRegion(const IQS_Region& i_r, int i_step, int i_height) {
  auto l_clamp = [](long long i_v, long long i_hi) {
    return i_v < 0 ? 0 : i_v > i_hi ? i_hi : i_v;
  };
  const long long l_x0 = l_clamp(i_r.x, i_step), l_y0 = l_clamp(i_r.y, i_height);
  const long long l_x1 = l_clamp((long long)i_r.x + i_r.w, i_step);
  const long long l_y1 = l_clamp((long long)i_r.y + i_r.h, i_height);
  if (i_r.w < 0 || i_r.h < 0 || l_x1 <= l_x0 || l_y1 <= l_y0) return {(int)l_x0, (int)l_y0, 0, 0};
  return {(int)l_x0, (int)l_y0, (int)(l_x1 - l_x0), (int)(l_y1 - l_y0)};
}
