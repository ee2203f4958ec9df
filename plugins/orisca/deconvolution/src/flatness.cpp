// Flatness of each pixel's 5 x 5 window, from exact integer window sums kept up to date as the
// band of rows moves down the image.
#include "deconvolution_filter.h"

#include <cmath>
#include <cstring>
#include <new>

namespace deconvolution {

namespace {

static_assert(k_radius == 2, "the window sums below are written for five columns");
constexpr int32_t k_n = (2 * k_radius + 1) * (2 * k_radius + 1);

// n^2 variance = n * sum of squares - sum^2 is exact; the deviation sqrt(that) / n, in single
// precision, grows with it, so "below the threshold" is "below the first value that is not".
int32_t flatLimit() {
  int32_t l_q = 0;
  while (std::sqrt(static_cast<float>(l_q)) / static_cast<float>(k_n) < k_flatThreshold) ++l_q;
  return l_q;
}

}  // namespace

Flatness::Flatness(int i_width)
    : m_width(static_cast<size_t>(i_width)), m_sums(new (std::nothrow) uint32_t[2 * m_width]) {
  if (m_sums) std::memset(m_sums, 0, 2 * m_width * sizeof(uint32_t));
}

Flatness::~Flatness() { delete[] m_sums; }

void Flatness::add(const unsigned char* i_row) {
  uint32_t* l_sum = m_sums;
  uint32_t* l_sq = m_sums + m_width;
  for (size_t l_x = 0; l_x < m_width; ++l_x) {
    l_sum[l_x] += i_row[l_x];
    l_sq[l_x] += uint32_t(i_row[l_x]) * i_row[l_x];
  }
}

void Flatness::remove(const unsigned char* i_row) {
  uint32_t* l_sum = m_sums;
  uint32_t* l_sq = m_sums + m_width;
  for (size_t l_x = 0; l_x < m_width; ++l_x) {
    l_sum[l_x] -= i_row[l_x];
    l_sq[l_x] -= uint32_t(i_row[l_x]) * i_row[l_x];
  }
}

void Flatness::middleRow(uint8_t* o_flat) const {
  static const int32_t s_limit = flatLimit();
  const int32_t l_limit = s_limit;
  const uint32_t* __restrict l_sum = m_sums;
  const uint32_t* __restrict l_sq = m_sums + m_width;
  uint8_t* __restrict l_flat = o_flat;
  // With a radius of 2, n * sum of squares and sum^2 stay below 2^31.
  for (size_t l_x = 2; l_x + 2 < m_width; ++l_x) {
    const int32_t l_s1 = static_cast<int32_t>(l_sum[l_x - 2] + l_sum[l_x - 1] + l_sum[l_x] +
                                              l_sum[l_x + 1] + l_sum[l_x + 2]);
    const int32_t l_s2 = static_cast<int32_t>(l_sq[l_x - 2] + l_sq[l_x - 1] + l_sq[l_x] +
                                              l_sq[l_x + 1] + l_sq[l_x + 2]);
    l_flat[l_x] = (k_n * l_s2 - l_s1 * l_s1) < l_limit;
  }
}

}  // namespace deconvolution
