// The per-frame paths done with OpenCV 4.6 on one thread, every output preallocated: the peer
// of the whole-path benchmarks. Which OpenCV call stands for which step:
//   flat field, per pixel   cv::multiply (raw x float gain) and cv::add (+ float offset, saturated
//                           to 8 bits), then cv::LUT (the output curve)
//   geometry correction     cv::remap, INTER_CUBIC, through the same float maps
//   sharpening              cv::boxFilter and cv::sqrBoxFilter (5 x 5 local mean and mean of
//                           squares), cv::multiply / cv::subtract / cv::compare (variance under
//                           6^2: flat), cv::filter2D twice (the 5 x 5 sharpening kernel and the
//                           5 x 5 Gaussian), cv::Mat::copyTo with the flat mask
//   presence detection      cv::copyMakeBorder and cv::medianBlur (5 x 5 median), cv::resize
//                           (INTER_LINEAR, to an eighth), cv::threshold, cv::morphologyEx
//                           (closing), cv::connectedComponentsWithStats
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <vector>

namespace bench_support {

class OpenCvPipeline {
 public:
  // i_raw: a raw frame; i_mapX / i_mapY: maps of the full output (float, i_mapStep bytes a row);
  // i_quarterX / i_quarterY: maps of the quarter output.
  OpenCvPipeline(const cv::Mat& i_raw, const cv::Mat& i_mapX, const cv::Mat& i_mapY,
                 const cv::Mat& i_quarterX, const cv::Mat& i_quarterY)
      : m_raw(i_raw.clone()),
        m_mapX(i_mapX),
        m_mapY(i_mapY),
        m_quarterX(i_quarterX),
        m_quarterY(i_quarterY) {
    cv::setNumThreads(1);
    m_gain.create(m_raw.size(), CV_32F);
    m_offset.create(m_raw.size(), CV_32F);
    for (int l_y = 0; l_y < m_raw.rows; ++l_y)
      for (int l_x = 0; l_x < m_raw.cols; ++l_x) {
        m_gain.at<float>(l_y, l_x) = 1.0f + 0.1f * float((l_x * 7 + l_y * 3) % 11) / 11.0f;
        m_offset.at<float>(l_y, l_x) = -8.0f * m_gain.at<float>(l_y, l_x);
      }
    m_curve.create(1, 256, CV_8U);
    for (int l_i = 0; l_i < 256; ++l_i)
      m_curve.at<unsigned char>(l_i) = (unsigned char)(l_i * l_i / 255);
    m_flat.create(m_raw.size(), CV_32F);
    m_corrected.create(m_raw.size(), CV_8U);
    m_sharpKernel = (cv::Mat_<float>(5, 5) << -1, 28, -19, 28, -1, 6, -76, -1752, -76, 6, -1, -396,
                     20892, -396, -1, 6, -76, -1752, -76, 6, -1, 28, -19, 28, -1) /
                    16384.0f;
    m_smoothKernel =
        cv::getGaussianKernel(5, 0.625, CV_32F) * cv::getGaussianKernel(5, 0.625, CV_32F).t();
  }

  // Flat field, full correction, sharpening: a direct image.
  const cv::Mat& directImage() {
    flatField();
    cv::remap(m_corrected, m_output, m_mapX, m_mapY, cv::INTER_CUBIC, cv::BORDER_REPLICATE);
    sharpen(m_output, m_sharpened);
    return m_sharpened;
  }

  // Flat field, quarter correction, the segmentation's filters and labelling: a detection frame.
  int detectionFrame() {
    flatField();
    cv::remap(m_corrected, m_quarter, m_quarterX, m_quarterY, cv::INTER_CUBIC,
              cv::BORDER_REPLICATE);
    cv::copyMakeBorder(m_quarter, m_bordered, 5, 5, 5, 5, cv::BORDER_REPLICATE);
    cv::medianBlur(m_bordered, m_median, 5);
    cv::resize(m_median, m_eighth, cv::Size(m_quarter.cols / 2, m_quarter.rows / 2), 0, 0,
               cv::INTER_LINEAR);
    cv::threshold(m_eighth, m_binary, 200, 255, cv::THRESH_BINARY_INV);
    cv::morphologyEx(m_binary, m_closed, cv::MORPH_CLOSE, m_closing, cv::Point(-1, -1), 1,
                     cv::BORDER_REPLICATE);
    return cv::connectedComponentsWithStats(m_closed, m_labels, m_stats, m_centroids, 8, CV_16U);
  }

 private:
  void flatField() {
    cv::multiply(m_raw, m_gain, m_flat, 1.0, CV_32F);
    cv::add(m_flat, m_offset, m_corrected, cv::noArray(), CV_8U);
    cv::LUT(m_corrected, m_curve, m_corrected);
  }

  void sharpen(const cv::Mat& i_image, cv::Mat& o_out) {
    cv::boxFilter(i_image, m_mean, CV_32F, cv::Size(5, 5), cv::Point(-1, -1), true,
                  cv::BORDER_REPLICATE);
    cv::sqrBoxFilter(i_image, m_meanSq, CV_32F, cv::Size(5, 5), cv::Point(-1, -1), true,
                     cv::BORDER_REPLICATE);
    cv::multiply(m_mean, m_mean, m_meanMean);
    cv::subtract(m_meanSq, m_meanMean, m_variance);
    cv::compare(m_variance, 36.0, m_flatMask, cv::CMP_LT);
    cv::filter2D(i_image, o_out, CV_8U, m_sharpKernel, cv::Point(-1, -1), 0.5,
                 cv::BORDER_REPLICATE);
    cv::filter2D(i_image, m_smooth, CV_8U, m_smoothKernel, cv::Point(-1, -1), 0.0,
                 cv::BORDER_REPLICATE);
    m_smooth.copyTo(o_out, m_flatMask);
  }

  cv::Mat m_raw, m_mapX, m_mapY, m_quarterX, m_quarterY;
  cv::Mat m_gain, m_offset, m_curve, m_flat, m_corrected;
  cv::Mat m_output, m_sharpened, m_quarter, m_bordered, m_median, m_eighth, m_binary, m_closed;
  cv::Mat m_labels, m_stats, m_centroids;
  cv::Mat m_mean, m_meanSq, m_meanMean, m_variance, m_flatMask, m_smooth;
  cv::Mat m_sharpKernel, m_smoothKernel;
  const cv::Mat m_closing = cv::Mat::ones(5, 5, CV_8U);
};

}  // namespace bench_support
