#include <gtest/gtest.h>

#include <vector>

#include "IQSCompliance.h"

namespace {

using Bytes = std::vector<unsigned char>;

// 6 x 4 image with pixel (x, y) = 10 x + y.
Bytes Ramp() {
  Bytes l_img(24);
  for (int l_y = 0; l_y < 4; ++l_y)
    for (int l_x = 0; l_x < 6; ++l_x) l_img[l_y * 6 + l_x] = (unsigned char)(10 * l_x + l_y);
  return l_img;
}

TEST(IqsRegions, PatchStatisticsAndTheNarrowedColumnImbalance) {
  const Bytes l_img = Ramp();
  IQS_Region l_r = {1, 0, 3, 4};  // columns 1 to 3: sum 258 over 12 pixels
  IQS_PatchStats l_s{};
  ASSERT_EQ(IQS_PatchStatistics(l_img.data(), 6, 4, &l_r, IQS_PATCH_DARK, &l_s), 0);
  EXPECT_FLOAT_EQ(l_s.m_mean, 21.5f);
  EXPECT_EQ(l_s.m_min, 10);
  EXPECT_EQ(l_s.m_max, 33);
  EXPECT_FLOAT_EQ(l_s.m_variance, 818.0f / 12);  // about the truncated mean 21
  EXPECT_FLOAT_EQ(l_s.m_percentage, 0.0f);
  // Narrowed to x = 2, w = 2: (86 - 126) / (4 / 2), over the width 2.
  EXPECT_FLOAT_EQ(l_s.m_columnImbalance, -10.0f);
  EXPECT_EQ(l_r.x, 2);
  EXPECT_EQ(l_r.w, 2);
}

TEST(IqsRegions, PatchCountsSaturationAndHandlesOddRegions) {
  Bytes l_img(16, 255);
  l_img[0] = 0;
  l_img[5] = 0;
  struct Case {
    IQS_Region r;
    int kind, result;
    float mean, percentage;
    int min, max;
  } l_cases[] = {
      {{0, 0, 4, 4}, IQS_PATCH_LIGHT, 0, 255.0f * 14 / 16, 100.0f * 14 / 16, 0, 255},
      {{0, 0, 4, 4}, IQS_PATCH_DARK, 0, 255.0f * 14 / 16, 100.0f * 2 / 16, 0, 255},
      {{2, 2, 5, 5}, IQS_PATCH_LIGHT, 0, 255.0f, 100.0f, 255, 255},  // clipped to 2 x 2
      {{0, 0, -3, 4}, IQS_PATCH_LIGHT, 0, 0.0f, 0.0f, 255, 0},       // negative: no pixel
      {{-3, -3, -4, -4}, IQS_PATCH_DARK, 0, 0.0f, 0.0f, 255, 0},     // both negative
      // A hostile model's region: 2^30 wide, negative height; empty, not walked column by column.
      {{-536870912, 536870912, 1073741822, -1073741824}, IQS_PATCH_LIGHT, 0, 0.0f, 0.0f, 255, 0},
      {{-536870912, -536870912, -1073741824, 1073741822}, IQS_PATCH_DARK, 0, 0.0f, 0.0f, 255, 0},
      {{1, 1, 0, 3}, IQS_PATCH_LIGHT, IQS_ERR_EMPTY, -1.0f, -1.0f, -1, -1},
      {{9, 9, 2, 2}, IQS_PATCH_LIGHT, IQS_ERR_EMPTY, -1.0f, -1.0f, -1, -1},  // outside
  };
  for (const Case& l_c : l_cases) {
    IQS_Region l_r = l_c.r;
    IQS_PatchStats l_s = {-1.0f, -1, -1, -1.0f, -1.0f, -1.0f};
    EXPECT_EQ(IQS_PatchStatistics(l_img.data(), 4, 4, &l_r, l_c.kind, &l_s), l_c.result);
    EXPECT_FLOAT_EQ(l_s.m_mean, l_c.mean) << l_c.r.x << "," << l_c.r.w;
    EXPECT_FLOAT_EQ(l_s.m_percentage, l_c.percentage);
    EXPECT_EQ(l_s.m_min, l_c.min);
    EXPECT_EQ(l_s.m_max, l_c.max);
  }
}

TEST(IqsRegions, ModulationAgainstTheReferenceContrast) {
  // Columns alternate 50 and 150: every row has contrast 0.5; columns are uniform.
  Bytes l_img(8 * 4);
  for (int l_i = 0; l_i < 32; ++l_i) l_img[l_i] = (l_i % 2) ? 150 : 50;
  const IQS_Region l_all = {0, 0, 8, 4};
  float l_m = -1.0f;
  ASSERT_EQ(IQS_RowModulation(l_img.data(), 8, 4, &l_all, 200.0f, 50.0f, &l_m), 0);
  EXPECT_NEAR(l_m, 0.5f * 100.0f / 0.6f, 1e-4);
  ASSERT_EQ(IQS_ColumnModulation(l_img.data(), 8, 4, &l_all, 200.0f, 50.0f, &l_m), 0);
  EXPECT_FLOAT_EQ(l_m, 0.0f);

  struct Case {
    IQS_Region r;
    float a, b;
    int result;
  } l_failures[] = {
      {{0, 0, 8, 4}, 100.0f, 100.0f, IQS_ERR_EQUAL_REFERENCE},
      {{0, 0, 8, 0}, 200.0f, 50.0f, IQS_ERR_NO_ROWS},
      {{0, 0, -2, 3}, 200.0f, 50.0f, IQS_ERR_NO_ROWS},
      {{-536870912, 536870912, 1073741822, -1073741824}, 200.0f, 50.0f, IQS_ERR_NO_ROWS},
      {{-536870912, -536870912, -1073741824, 1073741822}, 200.0f, 50.0f, IQS_ERR_NO_ROWS},
  };
  for (const Case& l_c : l_failures) {
    l_m = 7.0f;
    EXPECT_EQ(IQS_RowModulation(l_img.data(), 8, 4, &l_c.r, l_c.a, l_c.b, &l_m), l_c.result);
    EXPECT_EQ(IQS_ColumnModulation(l_img.data(), 8, 4, &l_c.r, l_c.a, l_c.b, &l_m), l_c.result);
    EXPECT_EQ(l_m, 7.0f);
  }
  for (int l_x = 0; l_x < 8; ++l_x) l_img[2 * 8 + l_x] = 0;  // one black row
  EXPECT_EQ(IQS_RowModulation(l_img.data(), 8, 4, &l_all, 200.0f, 50.0f, &l_m), IQS_ERR_BLACK_LINE);

  float l_light = 0, l_dark = 0;
  ASSERT_EQ(IQS_RowExtremes(l_img.data(), 8, 4, &l_all, &l_light, &l_dark), 0);
  EXPECT_FLOAT_EQ(l_light, (150.0f * 3 + 0.0f) / 4);
  EXPECT_FLOAT_EQ(l_dark, (50.0f * 3 + 0.0f) / 4);
}

TEST(IqsRegions, MarksAreDrawnOnlyFarFromTheBorder) {
  const int l_w = 100, l_h = 80;
  Bytes l_img((size_t)l_w * l_h, 128);
  const IQS_Region l_r = {20, 20, 50, 40};
  ASSERT_EQ(IQS_MarkRegion(l_img.data(), l_w, l_h, &l_r), 0);
  auto l_at = [&](int x, int y) { return l_img[(size_t)y * l_w + x]; };
  EXPECT_EQ(l_at(20, 20), 255);  // the cross's centre
  EXPECT_EQ(l_at(28, 21), 255);  // end of its horizontal bar
  EXPECT_EQ(l_at(25, 25), 0);    // the disc
  EXPECT_EQ(l_at(29, 21), 0);    // disc row 1 reaches 9
  EXPECT_EQ(l_at(29, 20), 128);  // the centre row is not cleared
  EXPECT_EQ(l_at(21, 29), 0);
  EXPECT_EQ(l_at(22, 29), 128);
  EXPECT_EQ(l_at(70, 60), 255);  // the last corner

  Bytes l_edge((size_t)l_w * l_h, 128);
  const IQS_Region l_near = {20, 20, 70, 40};  // right corners at x = 90: 9 from the border
  EXPECT_EQ(IQS_MarkRegion(l_edge.data(), l_w, l_h, &l_near), -1);
  EXPECT_EQ(l_edge[(size_t)20 * l_w + 20], 255);  // the first corner was marked
  EXPECT_EQ(l_edge[(size_t)20 * l_w + 90], 128);
}

}  // namespace
