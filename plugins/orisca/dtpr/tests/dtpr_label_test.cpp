// The labelling as a partition, checked against OpenCV's 8-connected components, with its
// numbering in the raster order of each region's first pixel; and the region records.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "DTPR_Segmentation.h"

namespace {

std::vector<unsigned char> randomBinary(int i_rows, int i_cols, int i_percent, unsigned i_seed) {
  std::vector<unsigned char> l_image((size_t)i_rows * i_cols);
  srand(i_seed);
  for (unsigned char& p : l_image) p = rand() % 100 < i_percent ? 255 : 0;
  return l_image;
}

TEST(DtprLabel, PartitionMatchesOpenCvAndNumbersInRasterOrder) {
  struct Case {
    int m_rows, m_cols, m_percent;
  } const kCases[] = {{1, 1, 100},  {1, 50, 50},   {40, 1, 50},    {37, 53, 30},
                      {64, 64, 50}, {100, 80, 60}, {187, 200, 45}, {50, 50, 100}};
  for (const Case& k : kCases) {
    for (unsigned l_seed = 1; l_seed <= 3; ++l_seed) {
      SCOPED_TRACE(testing::Message()
                   << k.m_rows << "x" << k.m_cols << " " << k.m_percent << "% seed " << l_seed);
      std::vector<unsigned char> l_binary = randomBinary(k.m_rows, k.m_cols, k.m_percent, l_seed);
      std::vector<uint16_t> l_labels(l_binary.size(), 0xFFFF);
      const int l_count = DTPR_Label(l_binary.data(), k.m_rows, k.m_cols, l_labels.data());
      cv::Mat l_in(k.m_rows, k.m_cols, CV_8U, l_binary.data());
      cv::Mat l_cv;
      const int l_cvCount = cv::connectedComponents(l_in, l_cv, 8, CV_32S);
      // A one-pixel image has a table of one entry: its pixel cannot be labelled.
      if (k.m_rows * k.m_cols == 1) {
        EXPECT_EQ(1, l_count);
        EXPECT_EQ(0, l_labels[0]);
        continue;
      }
      ASSERT_EQ(l_cvCount, l_count);
      std::map<int, int> l_ours;  // OpenCV label -> ours
      std::map<int, int> l_theirs;
      int l_nextNew = 1;
      for (int y = 0; y < k.m_rows; ++y) {
        for (int x = 0; x < k.m_cols; ++x) {
          const int a = l_labels[(size_t)y * k.m_cols + x];
          const int b = l_cv.at<int>(y, x);
          ASSERT_EQ(b == 0, a == 0);
          if (b == 0) continue;
          auto l_it = l_ours.find(b);
          if (l_it == l_ours.end()) {
            ASSERT_EQ(0u, l_theirs.count(a)) << "two regions share label " << a;
            ASSERT_EQ(l_nextNew++, a) << "label out of raster order";
            l_ours[b] = a;
            l_theirs[a] = b;
          } else {
            ASSERT_EQ(l_it->second, a);
          }
        }
      }
    }
  }
}

TEST(DtprLabel, ForegroundIsAbove250AndUShapesJoin) {
  // A U whose arms meet only at the bottom: provisional labels merge into one class.
  const int kRows = 5;
  const int kCols = 7;
  const unsigned char kImage[kRows][kCols] = {
      {255, 0, 0, 0, 0, 0, 251}, {255, 0, 0, 250, 0, 0, 255},   {255, 0, 0, 0, 0, 0, 255},
      {255, 0, 0, 0, 0, 255, 0}, {0, 255, 255, 255, 255, 0, 0},
  };
  uint16_t l_labels[kRows * kCols];
  EXPECT_EQ(2, DTPR_Label(&kImage[0][0], kRows, kCols, l_labels));
  for (int i = 0; i < kRows * kCols; ++i) {
    EXPECT_EQ((&kImage[0][0])[i] > 250 ? 1 : 0, l_labels[i]) << i;
  }
}

TEST(DtprRegions, RecordsOfALabelImage) {
  const uint16_t kLabels[3 * 4] = {1, 1, 0, 2, 0, 1, 0, 2, 0, 0, 0, 2};
  DTPR_Region l_regions[3];
  ASSERT_EQ(DTPR_OK, DTPR_BuildRegions(kLabels, 3, 4, 3, l_regions));
  EXPECT_EQ(0, l_regions[0].m_pixels);
  const DTPR_Region& a = l_regions[1];
  EXPECT_EQ(3, a.m_pixels);
  EXPECT_EQ(0, a.m_minCol);
  EXPECT_EQ(1, a.m_maxCol);
  EXPECT_EQ(0, a.m_minRow);
  EXPECT_EQ(1, a.m_maxRow);
  EXPECT_EQ(0, a.m_meanCol);  // (0 + 1 + 1) / 3
  EXPECT_EQ(0, a.m_meanRow);  // (0 + 0 + 1) / 3
  const DTPR_Region& b = l_regions[2];
  EXPECT_EQ(3, b.m_pixels);
  EXPECT_EQ(3, b.m_meanCol);
  EXPECT_EQ(1, b.m_meanRow);
  DTPR_SortBySize(l_regions, 3);
  EXPECT_EQ(1, l_regions[0].m_label);  // equal sizes keep their order
  EXPECT_EQ(0, l_regions[2].m_label);
}

}  // namespace

namespace {

TEST(DtprLabel, LabelsBeyond16BitsStayUnlabelled) {
  // Isolated pixels on every other row and column: 257 x 256 regions, more than 16-bit labels
  // can name. The last ones stay unlabelled instead of wrapping onto label 0 and upwards.
  const int kRows = 512;
  const int kCols = 514;
  std::vector<unsigned char> l_binary((size_t)kRows * kCols, 0);
  for (int y = 0; y < kRows; y += 2) {
    for (int x = 0; x < kCols; x += 2) l_binary[(size_t)y * kCols + x] = 255;
  }
  std::vector<uint16_t> l_labels(l_binary.size());
  testing::internal::CaptureStderr();
  const int l_count = DTPR_Label(l_binary.data(), kRows, kCols, l_labels.data());
  EXPECT_EQ("Recompilez avec MAX_REGIONS plus grand\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ(65536, l_count);
  int l_expected = 0;
  for (size_t i = 0; i < l_binary.size(); ++i) {
    if (l_binary[i] == 0) continue;
    ++l_expected;
    ASSERT_EQ(l_expected < 65536 ? l_expected : 0, l_labels[i]) << i;
  }
}

}  // namespace
