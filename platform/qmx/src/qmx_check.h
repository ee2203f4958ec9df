// Argument checks and row addressing shared by the primitives.
#pragma once

#include <stddef.h>

#include "qmx_types.h"

namespace qmx {

// A pointer, a positive size and a step that holds a row of width elements.
inline IppStatus CheckImage(const void* i_p, int i_step, IppiSize i_size, int i_elementSize) {
  if (i_p == nullptr) return ippStsNullPtrErr;
  if (i_size.width <= 0 || i_size.height <= 0) return ippStsSizeErr;
  if (i_step <= 0 || (long long)i_step < (long long)i_size.width * i_elementSize)
    return ippStsStepErr;
  return ippStsNoErr;
}

template <typename T>
inline T* Row(T* i_base, int i_step, int i_y) {
  return (T*)((unsigned char*)i_base + (ptrdiff_t)i_step * i_y);
}

template <typename T>
inline const T* Row(const T* i_base, int i_step, int i_y) {
  return (const T*)((const unsigned char*)i_base + (ptrdiff_t)i_step * i_y);
}

inline Ipp8u Saturate(float i_v) {
  // Nearest value, halves up, saturated to 0..255; NaN gives 0.
  if (!(i_v > 0.0f)) return 0;
  if (i_v >= 254.5f) return 255;
  return (Ipp8u)(int)(i_v + 0.5f);
}

}  // namespace qmx
