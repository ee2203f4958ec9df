// The compact tables correct every pixel exactly as the 32-bit gain and offset they replace:
// every white and black level pair, every source value, column offsets from -255 to 255.
#include <gtest/gtest.h>

#include <vector>

#include "GlobalUniformity.h"
#include "uniformity_state.h"

namespace {

int32_t reference(int i_v, int32_t i_blackOffset, int32_t i_gain, int32_t i_offset) {
  int32_t l_v = i_v;
  if (l_v < uniformity::k_blackOffsetThreshold) l_v += i_blackOffset;
  const int32_t l_t = l_v < 256 ? i_gain * l_v + i_offset : l_v * 4096;
  const int32_t l_r = l_t >> 12;
  return l_r < 0 ? 0 : (l_r > 255 ? 255 : l_r);
}

TEST(CompactTables, EveryLevelPairAndValueAsTheFullTables) {
  const int l_w = 256, l_h = 256;  // row: white level, column: black level
  const int32_t l_mean = 21, l_range = 230;
  std::vector<int32_t> l_gain(l_w * l_h), l_offset(l_gain.size());
  std::vector<unsigned char> l_black(l_gain.size());
  for (int l_white = 0; l_white < l_h; ++l_white)
    for (int l_b = 0; l_b < l_w; ++l_b) {
      const size_t l_i = size_t(l_white) * l_w + l_b;
      l_black[l_i] = static_cast<unsigned char>(l_b);
      l_gain[l_i] = l_b < l_white ? (l_range * 4096) / (l_white - l_b) : 1;
      l_offset[l_i] = l_b < l_white ? l_mean * 4096 - l_gain[l_i] * l_b : 0;
    }
  for (int l_round = 0; l_round < 3; ++l_round) {
    uniformity::State l_state;
    l_state.m_blackOffset.m_width = l_w;
    l_state.m_blackOffset.m_height = l_h;
    l_state.m_blackOffset.m_bandRows = 5;
    const int l_bands = (l_h + 4) / 5;
    l_state.m_blackOffset.m_bands.reset(new int16_t[size_t(l_bands) * l_w]);
    for (int l_i = 0; l_i < l_bands * l_w; ++l_i)
      l_state.m_blackOffset.m_bands[l_i] =
          static_cast<int16_t>((l_i * (37 + 2 * l_round)) % 511 - 255);
    ASSERT_TRUE(uniformity::packTables(l_gain.data(), l_offset.data(), l_black.data(), l_w, l_h,
                                       l_mean, &l_state.m_blackOffset, &l_state.m_tables));
    std::vector<unsigned char> l_row(l_w), l_out(l_w), l_expected(l_w);
    int l_mismatches = 0;
    // Every value at every pixel in the first round; the others shift the values along the rows.
    for (int l_v = 0; l_v < 256; l_v += l_round == 0 ? 1 : 16)
      for (int l_y = 0; l_y < l_h; ++l_y) {
        const int16_t* l_c = l_state.m_blackOffset.row(l_y);
        for (int l_x = 0; l_x < l_w; ++l_x) {
          const size_t l_i = size_t(l_y) * l_w + l_x;
          l_row[l_x] = static_cast<unsigned char>((l_v + l_x * l_round) & 255);
          l_expected[l_x] = static_cast<unsigned char>(
              reference(l_row[l_x], l_c[l_x], l_gain[l_i], l_offset[l_i]));
        }
        // A segment that starts off the first column, as a partial correction's would.
        const int l_x0 = l_round;
        l_out = l_expected;
        uniformity::correctRowSegment(l_state, nullptr, l_y, l_x0, l_w, l_row.data() + l_x0,
                                      l_out.data() + l_x0);
        if (l_out != l_expected && ++l_mismatches < 5)
          ADD_FAILURE() << "v " << l_v << " white " << l_y << " round " << l_round;
      }
    EXPECT_EQ(l_mismatches, 0);
  }
}

}  // namespace
