// Sets the flat-field output type, which decides the filter's value window.
#pragma once

#include "GlobalUniformity.h"

#include <vector>

using Bytes = std::vector<unsigned char>;

// The type survives a release, so a tiny computation sets it and leaves no tables.
inline int setOutputType(int i_type) {
  GlobalUniformity_SetMode(GU_MODE_BLACK_GIVEN);
  GlobalUniformity_Free();
  Bytes l_white(16 * 16, 200), l_black(16 * 16, 20);
  const int l_rc = GlobalUniformity_Compute(l_white.data(), l_black.data(), 16, 16, i_type);
  GlobalUniformity_Free();
  return l_rc;
}
