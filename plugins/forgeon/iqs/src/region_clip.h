// The part of a region inside the image; negative sizes are kept (they measure nothing).
#pragma once

#include "IQSCompliance.h"

inline IQS_Region IQS_ClipRegion(const IQS_Region& i_r, int i_step, int i_height) {
  if (i_r.w <= 0 || i_r.h <= 0) return i_r;
  IQS_Region l_c = i_r;
  const long long l_x1 = (long long)i_r.x + i_r.w, l_y1 = (long long)i_r.y + i_r.h;
  if (l_c.x < 0) l_c.x = 0;
  if (l_c.y < 0) l_c.y = 0;
  const long long l_w = (l_x1 > i_step ? i_step : l_x1) - l_c.x;
  const long long l_h = (l_y1 > i_height ? i_height : l_y1) - l_c.y;
  l_c.w = l_w > 0 && l_h > 0 ? (int)l_w : 0;
  l_c.h = l_w > 0 && l_h > 0 ? (int)l_h : 0;
  return l_c;
}
