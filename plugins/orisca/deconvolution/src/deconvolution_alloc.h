// Working buffers of the filter: null when the size is out of reach or memory is short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

namespace deconvolution {

template <typename T>
std::unique_ptr<T[]> allocate(uint64_t i_count) {
  // Refused before asking: no buffer of this filter may come near the address space.
  if (i_count == 0 ||
      i_count > uint64_t(std::numeric_limits<std::ptrdiff_t>::max()) / 4 / sizeof(T))
    return nullptr;
  return std::unique_ptr<T[]>(new (std::nothrow) T[static_cast<size_t>(i_count)]);
}

}  // namespace deconvolution
