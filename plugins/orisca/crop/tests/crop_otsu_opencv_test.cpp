// Otsu's threshold against OpenCV's: OpenCV's class 0 holds the values up to its threshold,
// ours those below our threshold, so ours is one more.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "DTPR_Crop.h"

namespace {

TEST(CropOtsuOracle, AgreesWithOpenCv) {
  for (uint32_t l_seed = 1; l_seed <= 20; ++l_seed) {
    std::mt19937 l_rng(l_seed);
    // Two noisy classes of random means and sizes, like fingers on glass.
    const int l_dark = 40 + (int)(l_rng() % 100);
    const int l_bright = 180 + (int)(l_rng() % 60);
    const int l_darkShare = 10 + (int)(l_rng() % 60);
    std::normal_distribution<double> l_noise(0.0, 12.0);
    cv::Mat l_image(120, 160, CV_8UC1);
    for (int y = 0; y < l_image.rows; ++y) {
      for (int x = 0; x < l_image.cols; ++x) {
        const int l_mean = (int)(l_rng() % 100) < l_darkShare ? l_dark : l_bright;
        l_image.at<unsigned char>(y, x) = cv::saturate_cast<unsigned char>(l_mean + l_noise(l_rng));
      }
    }
    cv::Mat l_binary;
    const double l_opencv =
        cv::threshold(l_image, l_binary, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    EXPECT_EQ(DTPR_CropOtsuThreshold(l_image.ptr<unsigned char>(0), (int64_t)l_image.total()),
              (int)l_opencv + 1)
        << "seed " << l_seed;
  }
}

}  // namespace
