// The crop on rendered slap images: one finger larger than the others, placed in the middle and
// against each border of the image; the window must land on its tip and stay inside.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "DTPR.h"
#include "DTPR_Crop.h"
#include "DtprRender.h"

namespace {

using dtpr_test::Finger;

const int kWidth = 1600;
const int kHeight = 1500;
const int kTolerance = 12;  // three quarter-size pixels

// Where the window should go for a finger: centred on its column and on its top 480 rows,
// kept inside the image.
void expectedWindow(const Finger& f, int* o_x, int* o_y) {
  const double l_left = std::max(0.0, f.m_cx - f.m_width / 2);
  const double l_right = std::min(kWidth - 1.0, f.m_cx + f.m_width / 2);
  const double l_top = std::max(0.0, f.m_cy - f.m_height / 2);
  const double l_bottom = std::min(kHeight - 1.0, f.m_cy + f.m_height / 2);
  const double l_tipBottom = std::min(l_top + 480, l_bottom);
  int x = (int)((l_left + l_right) / 2 - 400);
  int y = (int)((l_top + l_tipBottom) / 2 - 375);
  x = std::max(0, std::min(x, kWidth - DTPR_CROP_WIDTH));
  y = std::max(0, std::min(y, kHeight - DTPR_CROP_HEIGHT));
  *o_x = x;
  *o_y = y;
}

TEST(CropBitmap, WindowLandsOnTheTipOfTheLargestFinger) {
  struct Case {
    const char* m_name;
    Finger m_large;
    int m_replaced;  // finger of the hand that the large one takes the place of
  };
  const Case l_cases[] = {
      {"middle", {600, 750, 260, 640}, 1},
      {"left border", {60, 700, 260, 640}, 0},
      {"right border", {1560, 700, 260, 640}, 3},
      {"top border", {1000, 200, 260, 640}, 2},
      {"bottom border", {600, 1300, 260, 640}, 1},
      {"short and wide", {1000, 750, 300, 400}, 2},
      {"bottom right corner", {1520, 1380, 280, 600}, 3},
  };
  std::ostringstream l_failures;
  for (const Case& c : l_cases) {
    std::vector<Finger> l_fingers = dtpr_test::slapHand(4, kWidth, kHeight);
    l_fingers[c.m_replaced] = c.m_large;
    const std::vector<unsigned char> l_image =
        dtpr_test::renderOutput(kWidth, kHeight, 1, l_fingers, 7);
    int l_x = -1;
    int l_y = -1;
    ASSERT_EQ(DTPR_CropFindWindow(l_image.data(), kWidth, kHeight, &l_x, &l_y), DTPR_OK);
    int l_ex = 0;
    int l_ey = 0;
    expectedWindow(c.m_large, &l_ex, &l_ey);
    if (abs(l_x - l_ex) > kTolerance || abs(l_y - l_ey) > kTolerance) {
      l_failures << c.m_name << ": window at " << l_x << "," << l_y << ", expected about " << l_ex
                 << "," << l_ey << "\n";
    }
    if (l_x < 0 || l_y < 0 || l_x + DTPR_CROP_WIDTH > kWidth || l_y + DTPR_CROP_HEIGHT > kHeight) {
      l_failures << c.m_name << ": window " << l_x << "," << l_y << " leaves the image\n";
    }
    // The destination is the source's window, row by row.
    std::vector<unsigned char> l_crop((size_t)DTPR_CROP_WIDTH * DTPR_CROP_HEIGHT, 0);
    const std::vector<unsigned char> l_before = l_image;
    ASSERT_EQ(DTPR_CropBitmap(nullptr, l_image.data(), kWidth, kHeight, l_crop.data(),
                              DTPR_CROP_WIDTH, DTPR_CROP_HEIGHT),
              DTPR_OK);
    EXPECT_EQ(l_image, l_before) << c.m_name;
    for (int y = 0; y < DTPR_CROP_HEIGHT; ++y) {
      if (memcmp(l_crop.data() + (size_t)y * DTPR_CROP_WIDTH,
                 l_image.data() + (size_t)(l_y + y) * kWidth + l_x, DTPR_CROP_WIDTH) != 0) {
        l_failures << c.m_name << ": destination row " << y << " is not the window's\n";
        break;
      }
    }
  }
  EXPECT_EQ(l_failures.str(), "");
}

// The window's corner from the region's extent, in quarter-size pixels.
TEST(CropPlaceWindow, CentresOnTheTipAndKeepsInside) {
  struct Case {
    int m_minCol, m_maxCol, m_minRow, m_maxRow;
    int m_width, m_height;
    int m_x, m_y;
  };
  const Case l_cases[] = {
      {100, 160, 10, 300, 1600, 1500, 120, 0},     // tip above the top: row 2 (10 + 130) - 375 < 0
      {380, 399, 100, 200, 1600, 1500, 800, 225},  // right edge: 1158 moves to 1600 - 800
      {150, 250, 300, 374, 1600, 1500, 400, 750},  // bottom: 973 moves to 1500 - 750
      {149, 150, 100, 160, 1600, 1500, 198, 145},  // short region: centred on all of it
      {0, 40, 0, 40, 1600, 1500, 0, 0},            // top left corner
      {200, 240, 100, 300, 1000, 900, 200, 150},   // smaller source: 480 + 800 reaches 1000
      {100, 150, 100, 160, 801, 751, 1, 1},        // smallest source: the window touches both edges
  };
  std::ostringstream l_failures;
  for (const Case& c : l_cases) {
    DTPR_Region l_region = {};
    l_region.m_label = 1;
    l_region.m_pixels = 1;
    l_region.m_minCol = c.m_minCol;
    l_region.m_maxCol = c.m_maxCol;
    l_region.m_minRow = c.m_minRow;
    l_region.m_maxRow = c.m_maxRow;
    int l_x = -1;
    int l_y = -1;
    DTPR_CropPlaceWindow(&l_region, c.m_width, c.m_height, &l_x, &l_y);
    if (l_x != c.m_x || l_y != c.m_y) {
      l_failures << "cols " << c.m_minCol << "-" << c.m_maxCol << " rows " << c.m_minRow << "-"
                 << c.m_maxRow << " in " << c.m_width << "x" << c.m_height << ": " << l_x << ","
                 << l_y << ", expected " << c.m_x << "," << c.m_y << "\n";
    }
  }
  EXPECT_EQ(l_failures.str(), "");
}

TEST(CropBitmap, RefusesUnusableArgumentsWithoutTouchingTheDestination) {
  const std::vector<unsigned char> l_image((size_t)kWidth * kHeight, 235);
  struct Case {
    const char* m_name;
    bool m_source;
    bool m_destination;
    int m_width, m_height, m_destWidth, m_destHeight;
  };
  const Case l_cases[] = {
      {"narrow source", true, true, 800, 1500, 800, 750},
      {"low source", true, true, 1600, 750, 800, 750},
      {"no source", false, true, 1600, 1500, 800, 750},
      {"no destination", true, false, 1600, 1500, 800, 750},
      {"other destination width", true, true, 1600, 1500, 799, 750},
      {"other destination height", true, true, 1600, 1500, 800, 751},
      {"negative size", true, true, -1600, 1500, 800, 750},
  };
  for (const Case& c : l_cases) {
    std::vector<unsigned char> l_crop((size_t)DTPR_CROP_WIDTH * DTPR_CROP_HEIGHT, 0x5A);
    EXPECT_EQ(
        DTPR_CropBitmap(nullptr, c.m_source ? l_image.data() : nullptr, c.m_width, c.m_height,
                        c.m_destination ? l_crop.data() : nullptr, c.m_destWidth, c.m_destHeight),
        DTPR_ERR_ARGUMENT)
        << c.m_name;
    EXPECT_TRUE(std::all_of(l_crop.begin(), l_crop.end(), [](unsigned char v) {
      return v == 0x5A;
    })) << c.m_name;
  }
}

// Uniform images. White has no dark region: the window is the middle of the image. Any other
// grey is one region up to the last two quarter-size columns and rows (their rank window is
// mostly outside, which counts as white): the window takes its top middle.
TEST(CropBitmap, UniformImages) {
  struct Case {
    int m_value, m_width, m_height, m_x, m_y;
  };
  const Case l_cases[] = {{255, 1600, 1500, 400, 375}, {255, 801, 751, 0, 0},
                          {255, 1203, 1001, 201, 125}, {236, 1600, 1500, 394, 0},
                          {236, 1203, 1001, 194, 0},   {0, 801, 751, 0, 0}};
  for (const Case& c : l_cases) {
    const std::vector<unsigned char> l_image((size_t)c.m_width * c.m_height,
                                             (unsigned char)c.m_value);
    int l_x = -1;
    int l_y = -1;
    ASSERT_EQ(DTPR_CropFindWindow(l_image.data(), c.m_width, c.m_height, &l_x, &l_y), DTPR_OK);
    EXPECT_EQ(l_x, c.m_x) << c.m_value << " " << c.m_width << "x" << c.m_height;
    EXPECT_EQ(l_y, c.m_y) << c.m_value << " " << c.m_width << "x" << c.m_height;
    std::vector<unsigned char> l_crop((size_t)DTPR_CROP_WIDTH * DTPR_CROP_HEIGHT, 0x5A);
    EXPECT_EQ(DTPR_CropBitmap(nullptr, l_image.data(), c.m_width, c.m_height, l_crop.data(),
                              DTPR_CROP_WIDTH, DTPR_CROP_HEIGHT),
              DTPR_OK);
    EXPECT_TRUE(
        std::all_of(l_crop.begin(), l_crop.end(), [&](unsigned char v) { return v == c.m_value; }));
  }
}

}  // namespace
