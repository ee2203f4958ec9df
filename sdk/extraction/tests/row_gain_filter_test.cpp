// The row-gain filter evens slow row-to-row brightness changes of direct frames.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BDS_Extraction.h"

namespace {
struct Picture {
  // The image record points into this vector, so a copied Picture would still refer to the pixels
  // of its source.
  std::vector<unsigned char> m_pixels;
  BDS_Image m_image{};
  Picture(uint32_t i_width, uint32_t i_height, unsigned char i_grey)
      : m_pixels(static_cast<size_t>(i_width) * i_height, i_grey) {
    m_image.m_width = i_width;
    m_image.m_height = i_height;
    m_image.m_imageData = m_pixels.data();
  }
  // Rows follow each other without padding: at(1, 150) in a picture 8 wide is index 1201.
  unsigned char& at(uint32_t i_x, uint32_t i_y) { return m_pixels[i_y * m_image.m_width + i_x]; }
  // Divides by the width, so it must not be called on the picture of width 0.
  double rowMean(uint32_t i_y) {
    double l_sum = 0;
    for (uint32_t x = 0; x < m_image.m_width; x++) l_sum += at(x, i_y);
    return l_sum / m_image.m_width;
  }
};

// Even rows scale by the kernel's sum, about 1.00165.
TEST(RowGainFilter, EvenRowsScaleByTheKernelSum) {
  Picture l_picture(8, 300, 100);
  for (uint32_t y = 0; y < 300; y++) {
    l_picture.at(1, y) = 254;
    l_picture.at(2, y) = 255;
    l_picture.at(3, y) = 0;
  }
  // Source and destination are the same record, so these tests cover filtering in place.
  ASSERT_EQ(BDS_RowGainFilter(&l_picture.m_image, &l_picture.m_image), 0);
  EXPECT_EQ(l_picture.at(0, 150), 100);
  EXPECT_EQ(l_picture.at(1, 150), 254);  // 254.92 truncated
  EXPECT_EQ(l_picture.at(2, 150), 255);  // 255.92 is above 255
  EXPECT_EQ(l_picture.at(3, 150), 0);
}

// Row 200 has twice the mean of its surroundings, while rows 100 and 300 lie far enough away to
// stay within one grey level.
TEST(RowGainFilter, BrightRowIsPulledTowardsItsNeighbours) {
  Picture l_picture(64, 400, 100);
  for (uint32_t x = 0; x < 64; x++) l_picture.at(x, 200) = 200;
  ASSERT_EQ(BDS_RowGainFilter(&l_picture.m_image, &l_picture.m_image), 0);
  EXPECT_LT(l_picture.rowMean(200), 110.0);
  EXPECT_NEAR(l_picture.rowMean(100), 100.0, 1.0);
  EXPECT_NEAR(l_picture.rowMean(300), 100.0, 1.0);
}

TEST(RowGainFilter, SlowGradientIsKept) {
  Picture l_picture(16, 600, 0);
  for (uint32_t y = 0; y < 600; y++)
    for (uint32_t x = 0; x < 16; x++) l_picture.at(x, y) = static_cast<unsigned char>(60 + y / 10);
  ASSERT_EQ(BDS_RowGainFilter(&l_picture.m_image, &l_picture.m_image), 0);
  // The checked rows run from 150 to 400, away from both borders. The grey rises by one every ten
  // rows, so row 150 must stay near 75 and row 400 near 100.
  for (uint32_t y = 150; y < 450; y += 50) EXPECT_NEAR(l_picture.rowMean(y), 60 + y / 10, 1.5) << y;
}

// A saturating gain clips at 255 instead of wrapping.
TEST(RowGainFilter, GainAboveRangeClipsAt255) {
  Picture l_picture(4, 300, 200);
  for (uint32_t x = 0; x < 4; x++) l_picture.at(x, 150) = 20;
  // A gain near 200 / 65, about 3, takes this pixel to about 600, which would become 88 if it
  // wrapped in a byte.
  l_picture.at(0, 150) = 200;  // row mean 65: its gain is far above 1
  ASSERT_EQ(BDS_RowGainFilter(&l_picture.m_image, &l_picture.m_image), 0);
  EXPECT_EQ(l_picture.at(0, 150), 255);
}

TEST(RowGainFilter, BlackRowsAndSmallImagesStayAsTheyAre) {
  Picture l_black(8, 300, 120);
  // A row mean of 0 cannot serve as the divisor of a gain, so the row has to come out black.
  for (uint32_t x = 0; x < 8; x++) l_black.at(x, 10) = 0;
  ASSERT_EQ(BDS_RowGainFilter(&l_black.m_image, &l_black.m_image), 0);
  for (uint32_t x = 0; x < 8; x++) EXPECT_EQ(l_black.at(x, 10), 0);

  // With 127 rows the call still returns 0 but must not touch a byte; the bright row 60 would
  // reveal any filtering.
  Picture l_short(8, 127, 120);
  for (uint32_t x = 0; x < 8; x++) l_short.at(x, 60) = 240;
  std::vector<unsigned char> l_before = l_short.m_pixels;
  EXPECT_EQ(BDS_RowGainFilter(&l_short.m_image, &l_short.m_image), 0);
  EXPECT_EQ(l_short.m_pixels, l_before);

  // Width 0 leaves no pixel to average, and this too must return 0.
  Picture l_empty(0, 300, 0);
  EXPECT_EQ(BDS_RowGainFilter(&l_empty.m_image, &l_empty.m_image), 0);
}
}  // namespace
