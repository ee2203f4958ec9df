#include "Segmentation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Image from rows of text: '#' is dark (10), anything else light (200).
Bytes Draw(const std::vector<std::string>& i_rows) {
  Bytes l_img;
  for (const auto& l_r : i_rows)
    for (char l_c : l_r) l_img.push_back(l_c == '#' ? 10 : 200);
  return l_img;
}

std::vector<int16_t> Label(const std::vector<std::string>& i_rows, int* o_count) {
  const Bytes l_img = Draw(i_rows);
  const int l_rows = (int)i_rows.size(), l_cols = (int)i_rows[0].size();
  std::vector<int16_t> l_labels(l_img.size(), -7);
  *o_count = Segment_LabelComponents(l_img.data(), l_labels.data(), l_rows, l_cols, 100);
  return l_labels;
}

TEST(Segmentation, OtsuSplitsTwoLevelsAndKeepsAUniformValue) {
  Bytes l_uniform(100, 77);
  EXPECT_EQ(Segment_OtsuThreshold(l_uniform.data(), (int64_t)l_uniform.size()), 77);

  // Two noisy modes around 40 and 200: the threshold lies between them.
  Bytes l_two;
  for (int l_i = 0; l_i < 1000; ++l_i) l_two.push_back((unsigned char)(35 + l_i % 11));
  for (int l_i = 0; l_i < 3000; ++l_i) l_two.push_back((unsigned char)(195 + l_i % 11));
  const int l_t = Segment_OtsuThreshold(l_two.data(), (int64_t)l_two.size());
  EXPECT_GT(l_t, 45);
  EXPECT_LE(l_t, 195);

  // Exact two levels: every t in (20, 230] scores zero and the smallest wins.
  Bytes l_exact = {20, 20, 230, 230, 230};
  EXPECT_EQ(Segment_OtsuThreshold(l_exact.data(), 5), 21);
}

TEST(Segmentation, RegionGrowMarksThePixelsBelowLowOnly) {
  const Bytes l_img = {5, 50, 99, 100, 101, 250};
  Bytes l_mask(l_img.size(), 1);
  EXPECT_EQ(Segment_RegionGrow(l_img.data(), l_mask.data(), 1, 6, 100, 164), 1);
  EXPECT_EQ(l_mask, (Bytes{0, 0, 0, 255, 255, 255}));
}

TEST(Segmentation, RegionGrowGivesUpOnTooManySeeds) {
  const int l_rows = 4000, l_cols = SEGMENT_MAX_SEEDS / 4000;
  Bytes l_img((size_t)l_rows * l_cols, 0);
  Bytes l_mask(l_img.size(), 1);
  EXPECT_EQ(Segment_RegionGrow(l_img.data(), l_mask.data(), l_rows, l_cols, 10, 74), 0);
  for (unsigned char l_v : l_mask) ASSERT_EQ(l_v, 255);
  l_img[0] = 200;  // one seed fewer is accepted
  EXPECT_EQ(Segment_RegionGrow(l_img.data(), l_mask.data(), l_rows, l_cols, 10, 74), 1);
  EXPECT_EQ(l_mask[0], 255);
  EXPECT_EQ(l_mask[1], 0);
}

TEST(Segmentation, LabellingMergesAUAndKeepsDiagonalsApart) {
  int l_count = 0;
  // The U's arms start as labels 1 and 2 and meet on the bottom row; the dot and the diagonal
  // pair are 4-separated components.
  const std::vector<std::string> l_rows = {
      "#..#..#.", "#..#...#", "####....", "........", ".....#..",
  };
  const auto l_labels = Label(l_rows, &l_count);
  EXPECT_EQ(l_count, 5);
  const int l_cols = 8;
  auto l_at = [&](int x, int y) { return l_labels[y * l_cols + x]; };
  EXPECT_EQ(l_at(0, 0), 1);
  EXPECT_EQ(l_at(3, 0), 1);
  EXPECT_EQ(l_at(1, 2), 1);
  EXPECT_EQ(l_at(6, 0), 2);
  EXPECT_EQ(l_at(7, 1), 3);
  EXPECT_EQ(l_at(5, 4), 4);
  EXPECT_EQ(l_at(1, 0), 0);

  Label({"....", "...."}, &l_count);
  EXPECT_EQ(l_count, 1);
}

TEST(Segmentation, LabellingStopsCreatingAtTheLabelLimit) {
  // One isolated dark pixel every other column and row: 40000 components wanted.
  const int l_rows = 400, l_cols = 400;
  Bytes l_img((size_t)l_rows * l_cols, 200);
  for (int l_y = 0; l_y < l_rows; l_y += 2)
    for (int l_x = 0; l_x < l_cols; l_x += 2) l_img[l_y * l_cols + l_x] = 0;
  std::vector<int16_t> l_labels(l_img.size());
  EXPECT_EQ(Segment_LabelComponents(l_img.data(), l_labels.data(), l_rows, l_cols, 100),
            SEGMENT_MAX_LABELS);
  EXPECT_EQ(l_labels.back(), 0);
  EXPECT_EQ(l_labels[(l_rows - 2) * l_cols + l_cols - 2], 0);
}

TEST(Segmentation, BlobRecordsDescribeBoxesExtremesAndCentroids) {
  int l_count = 0;
  const std::vector<std::string> l_rows = {
      "......",
      "..##..",
      ".####.",
      "..#...",
  };
  const auto l_labels = Label(l_rows, &l_count);
  ASSERT_EQ(l_count, 2);
  std::vector<SegmentBlob> l_b(l_count);
  Segment_BlobStatistics(l_labels.data(), l_b.data(), l_count, 4, 6);
  const SegmentBlob& l_o = l_b[1];
  EXPECT_EQ(l_o.m_area, 7);
  EXPECT_EQ(l_o.m_flag, SEGMENT_FLAG_CANDIDATE);
  EXPECT_EQ(l_o.m_minX, 1);
  EXPECT_EQ(l_o.m_yAtMinX, 2);
  EXPECT_EQ(l_o.m_minY, 1);
  EXPECT_EQ(l_o.m_xAtMinY, 2);
  EXPECT_EQ(l_o.m_maxX, 4);
  EXPECT_EQ(l_o.m_yAtMaxX, 2);
  EXPECT_EQ(l_o.m_maxY, 3);
  EXPECT_EQ(l_o.m_width, 4);
  EXPECT_EQ(l_o.m_height, 3);
  EXPECT_EQ(l_o.m_sizeDifference, 1);
  // Sums x = 2+3+1+2+3+4+2 = 17, y = 1+1+2+2+2+2+3 = 13.
  EXPECT_DOUBLE_EQ(l_o.m_meanX, 17.0 / 7);
  EXPECT_DOUBLE_EQ(l_o.m_meanY, 13.0 / 7);
  EXPECT_EQ(l_o.m_centreX, (17 + 3) / 7);
  EXPECT_EQ(l_o.m_centreY, (13 + 3) / 7);
  EXPECT_EQ(l_o.m_centreIndex, l_o.m_centreY * 6 + l_o.m_centreX);
  // Ties go to the last pixel in scan order.
  EXPECT_EQ(l_o.m_topLeft[0], 1);  // (2,1) and (1,2) share x + y = 3
  EXPECT_EQ(l_o.m_topLeft[1], 2);
  EXPECT_EQ(l_o.m_topRight[0], 4);  // (3,1) and (4,2) share x - y = 2
  EXPECT_EQ(l_o.m_topRight[1], 2);
  EXPECT_EQ(l_o.m_bottomLeft[0], 2);  // (1,2) and (2,3) share y - x = 1
  EXPECT_EQ(l_o.m_bottomLeft[1], 3);
  EXPECT_EQ(l_o.m_bottomRight[0], 4);  // (4,2) alone has x + y = 6
  EXPECT_EQ(l_o.m_bottomRight[1], 2);
  // The background record spans the whole image.
  EXPECT_EQ(l_b[0].m_minX, 0);
  EXPECT_EQ(l_b[0].m_maxX, 5);
  EXPECT_EQ(l_b[0].m_minY, 0);
  EXPECT_EQ(l_b[0].m_maxY, 3);
  EXPECT_EQ(l_b[0].m_area, 24 - 7);
}

}  // namespace
