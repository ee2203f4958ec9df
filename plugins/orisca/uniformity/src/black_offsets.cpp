// Column-parity offsets: the sensor reads odd and even columns through separate paths
// whose dark levels differ; the difference is measured per block on the black image.
#include "GlobalUniformity.h"
#include "uniformity_filters.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace uniformity {

int fillBlackOffsets(const unsigned char* i_black, int i_width, int i_height, int i_size,
                     ColumnOffsets* o_offsets) {
  if (i_size % 2 == 0 || i_size <= 2 || i_size > i_width / 2 || i_size > i_height / 2)
    return GU_ERR_ARGUMENT;
  const size_t l_w = static_cast<size_t>(i_width);
  const size_t l_bands = static_cast<size_t>((i_height + i_size - 1) / i_size);
  ColumnOffsets l_offsets;
  l_offsets.m_width = i_width;
  l_offsets.m_height = i_height;
  l_offsets.m_bandRows = i_size;
  l_offsets.m_bands.reset(new (std::nothrow) int16_t[l_bands * l_w]);
  if (!l_offsets.m_bands) return GU_ERR_MEMORY;
  std::memset(l_offsets.m_bands.get(), 0, l_bands * l_w * sizeof(int16_t));
  const unsigned l_evenCount = static_cast<unsigned>((i_size + 1) / 2 * i_size);
  const unsigned l_oddCount = static_cast<unsigned>(i_size / 2 * i_size);
  // Neighbouring blocks share a column: columns advance by n - 1. Every row of a block gets
  // the same offsets, so the band's one row stands for them.
  for (int l_y0 = 0; l_y0 < i_height - i_size; l_y0 += i_size)
    for (int l_x0 = 0; l_x0 < i_width - i_size; l_x0 += i_size - 1) {
      unsigned l_even = 0, l_odd = 0;
      for (int l_i = 0; l_i < i_size; ++l_i) {
        const unsigned char* l_row =
            i_black + static_cast<size_t>(l_y0 + l_i) * l_w + static_cast<size_t>(l_x0);
        for (int l_j = 0; l_j < i_size; ++l_j) (l_j % 2 ? l_odd : l_even) += l_row[l_j];
      }
      const int32_t l_c =
          static_cast<int32_t>(l_even / l_evenCount) - static_cast<int32_t>(l_odd / l_oddCount);
      int16_t* l_out = l_offsets.m_bands.get() + static_cast<size_t>(l_y0 / i_size) * l_w +
                       static_cast<size_t>(l_x0);
      for (int l_j = 0; l_j < i_size; ++l_j) l_out[l_j] = static_cast<int16_t>((l_j % 2) ? l_c : 0);
    }
  *o_offsets = std::move(l_offsets);
  return GU_OK;
}

}  // namespace uniformity
