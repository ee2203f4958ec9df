// The quarter-size steps of the crop against brute-force references.
#include <gtest/gtest.h>
#include <stdint.h>

#include <algorithm>
#include <random>
#include <vector>

#include "DTPR.h"
#include "DTPR_Crop.h"

namespace {

std::vector<unsigned char> randomImage(int i_width, int i_height, uint32_t i_seed) {
  std::mt19937 l_rng(i_seed);
  std::vector<unsigned char> l_image((size_t)i_width * i_height);
  for (unsigned char& p : l_image) p = (unsigned char)(l_rng() % 256);
  return l_image;
}

TEST(CropSteps, ReduceTakesTheIntegerMeanOfEachBlock) {
  // Sizes that are not multiples of 4 drop their last columns and rows.
  const int l_width = 43;
  const int l_height = 30;
  const std::vector<unsigned char> l_source = randomImage(l_width, l_height, 1);
  std::vector<unsigned char> l_reduced((size_t)(l_width / 4) * (l_height / 4));
  DTPR_CropReduce(l_source.data(), l_width, l_height, l_reduced.data());
  for (int y = 0; y < l_height / 4; ++y) {
    for (int x = 0; x < l_width / 4; ++x) {
      int l_sum = 0;
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) l_sum += l_source[(size_t)(4 * y + r) * l_width + 4 * x + c];
      }
      ASSERT_EQ(l_reduced[(size_t)y * (l_width / 4) + x], l_sum / 16) << x << "," << y;
    }
  }
}

// The 13th of the 25 values of rows y to y + 4 and columns x to x + 4, 255 outside.
TEST(CropSteps, RankFilterIsTheMedianBelowAndRightOfEachPixel) {
  struct Size {
    int m_width, m_height;
  };
  const Size l_sizes[] = {{23, 17}, {5, 5}, {3, 7}, {1, 1}};
  for (const Size& s : l_sizes) {
    const std::vector<unsigned char> l_image = randomImage(s.m_width, s.m_height, 2);
    std::vector<unsigned char> l_filtered(l_image.size(), 0);
    ASSERT_EQ(DTPR_CropRankFilter(l_image.data(), s.m_width, s.m_height, l_filtered.data()),
              DTPR_OK);
    for (int y = 0; y < s.m_height; ++y) {
      for (int x = 0; x < s.m_width; ++x) {
        std::vector<int> l_values;
        for (int r = y; r < y + 5; ++r) {
          for (int c = x; c < x + 5; ++c) {
            const bool l_inside = r < s.m_height && c < s.m_width;
            l_values.push_back(l_inside ? l_image[(size_t)r * s.m_width + c] : 255);
          }
        }
        std::nth_element(l_values.begin(), l_values.begin() + 12, l_values.end());
        ASSERT_EQ(l_filtered[(size_t)y * s.m_width + x], l_values[12])
            << s.m_width << "x" << s.m_height << " at " << x << "," << y;
      }
    }
  }
}

TEST(CropSteps, OtsuThresholdSeparatesTheClasses) {
  struct Case {
    const char* m_name;
    std::vector<std::pair<int, int>> m_counts;  // value, pixel count
    int m_threshold;
  };
  const Case l_cases[] = {
      // Every t from 51 to 200 separates the two values equally well: the first one wins.
      {"two values", {{50, 100}, {200, 300}}, 51},
      {"two values, bright one first", {{200, 300}, {50, 100}}, 51},
      {"extremes", {{0, 10}, {255, 10}}, 1},
      // Separating 254 from 255 would take t = 255: half the mean, as with one value.
      {"254 and 255", {{254, 5}, {255, 5}}, 127},
      // No t gives two classes: half the mean.
      {"uniform", {{101, 40}}, 50},
      {"uniform white", {{255, 40}}, 127},
      {"black", {{0, 40}}, 0},
  };
  for (const Case& c : l_cases) {
    std::vector<unsigned char> l_image;
    for (const auto& v : c.m_counts)
      l_image.insert(l_image.end(), v.second, (unsigned char)v.first);
    EXPECT_EQ(DTPR_CropOtsuThreshold(l_image.data(), (int64_t)l_image.size()), c.m_threshold)
        << c.m_name;
  }
  EXPECT_EQ(DTPR_CropOtsuThreshold(nullptr, 0), 0);
}

}  // namespace
