// Integral images and rectangle standard deviation against exact sums.
#include <gtest/gtest.h>
#include <math.h>

#include "qmx.h"
#include "qmx_reference.h"
#ifdef QMX_TEST_WITH_OPENCV
#include <opencv2/imgproc.hpp>
#endif

using qmx_test::Image;

namespace {

// Holds both integral images, each one column and one row larger than the picture for the leading
// border. Steps are in bytes and include two spare floats or one spare double per row: a width of
// 17 gives 80 and 152.
struct Integrals {
  int m_w, m_h, m_step, m_sqrStep;
  std::vector<Ipp32f> m_sum;
  std::vector<Ipp64f> m_sqr;
  Integrals(int i_w, int i_h)
      : m_w(i_w + 1),
        m_h(i_h + 1),
        m_step((i_w + 3) * 4),
        m_sqrStep((i_w + 2) * 8),
        m_sum((size_t)(i_w + 3) * (i_h + 1)),
        m_sqr((size_t)(i_w + 2) * (i_h + 1)) {}
  // The byte step is divided by the element size because the vector is indexed in elements.
  Ipp32f sum(int i_x, int i_y) const { return m_sum[(size_t)i_y * (m_step / 4) + i_x]; }
  Ipp64f sqr(int i_x, int i_y) const { return m_sqr[(size_t)i_y * (m_sqrStep / 8) + i_x]; }
};

// Fills both tables in one call. i_val and i_valSqr are offsets expected in every entry, including
// the first row and column, so differences between entries do not depend on them.
Integrals Compute(const Image& i_img, Ipp32f i_val, Ipp64f i_valSqr) {
  Integrals l_i(i_img.m_w, i_img.m_h);
  EXPECT_EQ(
      ippiSqrIntegral_8u32f64f_C1R(i_img.data(), i_img.m_step, l_i.m_sum.data(), l_i.m_step,
                                   l_i.m_sqr.data(), l_i.m_sqrStep, i_img.size(), i_val, i_valSqr),
      ippStsNoErr);
  return l_i;
}

}  // namespace

TEST(QmxIntegral, EachEntryIsTheRoundedExactSum) {
  // The large bright image drives the sums past 2^24, where single precision rounds.
  struct Case {
    int w, h, lo;
    Ipp32f val;
    Ipp64f valSqr;
  } l_cases[] = {{17, 9, 0, 0.0f, 0.0}, {13, 7, 0, 5.0f, -3.0}, {700, 400, 200, 0.0f, 0.0}};
  for (const Case& l_c : l_cases) {
    const Image l_img = qmx_test::RandomImage(l_c.w, l_c.h, (unsigned)l_c.w, l_c.lo);
    const Integrals l_i = Compute(l_img, l_c.val, l_c.valSqr);
    // Holds the sum of the rectangle from the origin to the current pixel, built by adding each
    // row's running sum to the column's value from the row above. For rows 1 2 and 3 4 it reads 1,
    // 3 after the first and 4, 10 after the second.
    std::vector<double> l_col((size_t)l_c.w + 1, 0.0), l_colSqr((size_t)l_c.w + 1, 0.0);
    int l_bad = 0;
    for (int l_x = 0; l_x <= l_c.w; ++l_x)
      l_bad += l_i.sum(l_x, 0) != l_c.val || l_i.sqr(l_x, 0) != l_c.valSqr;
    for (int l_y = 0; l_y < l_c.h; ++l_y) {
      double l_row = 0, l_rowSqr = 0;
      l_bad += l_i.sum(0, l_y + 1) != l_c.val || l_i.sqr(0, l_y + 1) != l_c.valSqr;
      for (int l_x = 0; l_x < l_c.w; ++l_x) {
        l_row += l_img.at(l_x, l_y);
        l_rowSqr += (double)l_img.at(l_x, l_y) * l_img.at(l_x, l_y);
        l_col[(size_t)l_x + 1] += l_row;
        l_colSqr[(size_t)l_x + 1] += l_rowSqr;
        // The offset is added in double and the cast comes last, so the reference is rounded once.
        // Rounding at every step would drift past 2^24. The squared sums stay far below 2^53 and
        // are compared exactly.
        l_bad += l_i.sum(l_x + 1, l_y + 1) != (Ipp32f)(l_col[(size_t)l_x + 1] + l_c.val);
        l_bad += l_i.sqr(l_x + 1, l_y + 1) != l_colSqr[(size_t)l_x + 1] + l_c.valSqr;
      }
    }
    EXPECT_EQ(l_bad, 0) << l_c.w << "x" << l_c.h;
#ifdef QMX_TEST_WITH_OPENCV
    // cv::integral has no start offsets, so only the cases with zero offsets can be compared.
    if (l_c.val == 0.0f && l_c.valSqr == 0.0) {
      cv::Mat l_sum, l_sqsum;
      cv::integral(
          cv::Mat(l_c.h, l_c.w, CV_8UC1, const_cast<Ipp8u*>(l_img.data()), (size_t)l_img.m_step),
          l_sum, l_sqsum, CV_64F, CV_64F);
      int l_cvBad = 0;
      for (int l_y = 0; l_y <= l_c.h; ++l_y)
        for (int l_x = 0; l_x <= l_c.w; ++l_x)
          l_cvBad += l_i.sum(l_x, l_y) != (float)l_sum.at<double>(l_y, l_x) ||
                     l_i.sqr(l_x, l_y) != l_sqsum.at<double>(l_y, l_x);
      EXPECT_EQ(l_cvBad, 0);
    }
#endif
  }
}

TEST(QmxIntegral, RectStdDevIsThePopulationDeviationOfTheWindow) {
  const int l_w = 40, l_h = 30;
  const Image l_img = qmx_test::RandomImage(l_w, l_h, 9);
  const Integrals l_i = Compute(l_img, 0.0f, 0.0);
  struct Case {
    IppiRect rect;
  } l_cases[] = {{{0, 0, 5, 5}}, {{1, 2, 3, 4}}};
  for (const Case& l_c : l_cases) {
    // Counts the window positions that fit: for {1, 2, 3, 4} in 40 x 30 that is 40 - 1 - 3 + 1 =
    // 37 columns and 25 rows.
    const int l_dw = l_w - l_c.rect.x - l_c.rect.width + 1;
    const int l_dh = l_h - l_c.rect.y - l_c.rect.height + 1;
    std::vector<Ipp32f> l_dst((size_t)l_dw * l_dh);
    ASSERT_EQ(ippiRectStdDev_32f_C1R(l_i.m_sum.data(), l_i.m_step, l_i.m_sqr.data(), l_i.m_sqrStep,
                                     l_dst.data(), l_dw * 4, IppiSize{l_dw, l_dh}, l_c.rect),
              ippStsNoErr);
    for (int l_y = 0; l_y < l_dh; ++l_y)
      for (int l_x = 0; l_x < l_dw; ++l_x) {
        double l_s = 0, l_q = 0;
        const int l_n = l_c.rect.width * l_c.rect.height;
        for (int l_j = 0; l_j < l_c.rect.height; ++l_j)
          for (int l_k = 0; l_k < l_c.rect.width; ++l_k) {
            const double l_v = l_img.at(l_x + l_c.rect.x + l_k, l_y + l_c.rect.y + l_j);
            l_s += l_v;
            l_q += l_v * l_v;
          }
        // Mean of squares minus square of the mean, divided by n and not n - 1. The maximum stops
        // a tiny negative rounding error from reaching sqrt.
        const double l_ref = sqrt(std::max(0.0, l_q / l_n - (l_s / l_n) * (l_s / l_n)));
        // The table of sums is single precision, so the tolerance has an absolute part and one
        // that grows with the deviation.
        ASSERT_NEAR(l_dst[(size_t)(l_y * l_dw + l_x)], l_ref, 1e-3 + 1e-5 * l_ref);
      }
  }
  // A uniform window has deviation 0, never a negative variance's NaN.
  const Image l_flat(12, 12, 3, 77);
  const Integrals l_f = Compute(l_flat, 0.0f, 0.0);
  // A 5 x 5 window has 8 x 8 positions in 12 x 12, hence 64 floats and a step of 32 bytes. The -1
  // prefill exposes positions that were not written.
  std::vector<Ipp32f> l_out(64, -1.0f);
  ASSERT_EQ(ippiRectStdDev_32f_C1R(l_f.m_sum.data(), l_f.m_step, l_f.m_sqr.data(), l_f.m_sqrStep,
                                   l_out.data(), 32, IppiSize{8, 8}, IppiRect{0, 0, 5, 5}),
            ippStsNoErr);
  for (float l_v : l_out) EXPECT_EQ(l_v, 0.0f);
}
