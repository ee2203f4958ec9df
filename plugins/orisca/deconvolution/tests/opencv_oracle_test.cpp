// Both branches of the inner filter against OpenCV's filter2D on float images: with
// integer weights every sum is an integer below 2^24, so the float sums are exact.
#include "Deconvolution.h"
#include "GlobalUniformity.h"
#include "deconvolution_fixture.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <random>

namespace {

const float k_sharpen[25] = {-1,   28, -19, 28,  -1,    6,   -76, -1752, -76, 6,   -1, -396, 20892,
                             -396, -1, 6,   -76, -1752, -76, 6,   -1,    28,  -19, 28, -1};

// filter2D correlates rather than convolves, which is the same here because both kernels are
// symmetric. Float output keeps sums below 0 and above 255 that eight bits would saturate; pixels
// that depend on the replicated border are not compared.
cv::Mat filterFloat(const cv::Mat& i_img, const cv::Mat& i_kernel) {
  cv::Mat l_f, l_out;
  i_img.convertTo(l_f, CV_32F);
  cv::filter2D(l_f, l_out, CV_32F, i_kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
  return l_out;
}

// Exact flatness from integer sums: std < 6 <=> 25 sum(v^2) - sum(v)^2 < 36 * 625.
bool isFlat(const cv::Mat& i_img, int i_x, int i_y) {
  long l_s = 0, l_s2 = 0;
  for (int l_dy = -2; l_dy <= 2; ++l_dy)
    for (int l_dx = -2; l_dx <= 2; ++l_dx) {
      const long l_v = i_img.at<unsigned char>(i_y + l_dy, i_x + l_dx);
      l_s += l_v, l_s2 += l_v * l_v;
    }
  // Strict, as in the filter: a deviation of exactly 6 gives 22500 and is not flat.
  return 25 * l_s2 - l_s * l_s < 36 * 625;
}

TEST(DeconvolutionOracle, SharpenAndSmoothMatchFilter2D) {
  ASSERT_EQ(0, setOutputType(GU_OUTPUT_NONE));
  int l_weights[25];
  const int l_total = GlobalUniformity_GaussianWeights(5, 0.625, l_weights);
  ASSERT_EQ(4096, l_weights[12]);
  ASSERT_EQ(0, l_weights[0]);
  cv::Mat l_smoothKernel(5, 5, CV_32F);
  for (int l_i = 0; l_i < 25; ++l_i)
    l_smoothKernel.at<float>(l_i / 5, l_i % 5) = float(l_weights[l_i]);
  // The matrix wraps k_sharpen without copying it, and filter2D only reads its kernel.
  const cv::Mat l_sharpKernel(5, 5, CV_32F, const_cast<float*>(k_sharpen));

  // Noisy texture in some tiles, nearly flat ones in others, so both branches run often.
  const int l_w = 333, l_h = 217;
  std::mt19937 l_rng(77);
  // At 333 columns the inner filter needs two chunks, making columns 2 to 257 and 258 to 330, so
  // their seam is compared too.
  cv::Mat l_img(l_h, l_w, CV_8U);
  for (int l_y = 0; l_y < l_h; ++l_y)
    for (int l_x = 0; l_x < l_w; ++l_x) {
      const bool l_noisy = ((l_x / 20) + (l_y / 20)) % 2 == 0;
      // Values 120 to 127 deviate by at most 3.5, so a window wholly inside such a tile is flat.
      l_img.at<unsigned char>(l_y, l_x) =
          static_cast<unsigned char>(l_noisy ? l_rng() % 256 : 120 + l_rng() % 8);
    }
  Bytes l_src(l_img.data, l_img.data + size_t(l_w) * l_h), l_dst(l_src.size());
  ASSERT_EQ(DECONV_OK, Deconvolution_Apply(l_src.data(), l_dst.data(), l_w, l_h));

  const cv::Mat l_sharp = filterFloat(l_img, l_sharpKernel),
                l_smooth = filterFloat(l_img, l_smoothKernel);
  int l_flat = 0, l_sharpCount = 0;
  for (int l_y = 2; l_y < l_h - 2; ++l_y)
    for (int l_x = 2; l_x < l_w - 2; ++l_x) {
      int l_expected;
      if (isFlat(l_img, l_x, l_y)) {
        l_expected = int(l_smooth.at<float>(l_y, l_x)) / l_total;
        ++l_flat;
      } else {
        l_expected = (8192 + int(l_sharp.at<float>(l_y, l_x))) / 16384;
        ++l_sharpCount;
      }
      // Integer division truncates towards zero, so a sum just under -8192 already gives 0, as the
      // filter's clamp does; larger negative sums are clamped here.
      l_expected = std::min(255, std::max(0, l_expected));
      ASSERT_EQ(l_expected, l_dst[size_t(l_y) * l_w + l_x]) << l_x << "," << l_y;
    }
  // There are 329 x 213 = 70077 inner pixels; the two minimums stop the test passing with one
  // branch hardly exercised.
  EXPECT_GT(l_flat, 10000);
  EXPECT_GT(l_sharpCount, 10000);
}

}  // namespace
