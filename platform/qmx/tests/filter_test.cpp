// Border replication, median, closing and distance transform against brute-force references
// and, where the semantics match, OpenCV.
#include <gtest/gtest.h>

#include <algorithm>
#include <queue>
#include <random>

#include "qmx.h"
#include "qmx_reference.h"
#ifdef QMX_TEST_WITH_OPENCV
#include <opencv2/imgproc.hpp>
#endif

using qmx_test::ClampI;
using qmx_test::Image;

namespace {

// Grows the image by the given margins. Only top and left go to the primitive; bottom and right
// follow from the larger destination size, so margins {0, 3, 2, 0} turn 13 x 9 into 16 x 11. The
// check is an EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
Image Bordered(const Image& i_src, int i_top, int i_left, int i_bottom, int i_right) {
  Image l_dst(i_src.m_w + i_left + i_right, i_src.m_h + i_top + i_bottom, 2, 0);
  EXPECT_EQ(ippiCopyReplicateBorder_8u_C1R(i_src.data(), i_src.m_step, i_src.size(), l_dst.data(),
                                           l_dst.m_step, l_dst.size(), i_top, i_left),
            ippStsNoErr);
  return l_dst;
}

#ifdef QMX_TEST_WITH_OPENCV
// Wraps the pixels without copying them, so the image must outlive the matrix. The const_cast is
// there because cv::Mat takes a non-const pointer; the tests pass the result only as an input.
cv::Mat AsMat(const Image& i_img) {
  return cv::Mat(i_img.m_h, i_img.m_w, CV_8UC1, const_cast<Ipp8u*>(i_img.data()),
                 (size_t)i_img.m_step);
}

// Counts the pixels that differ. The loop runs over the image's size and does not compare it with
// the matrix's, so the matrix must be 8-bit and at least as large.
int Differences(const Image& i_img, const cv::Mat& i_mat) {
  int l_n = 0;
  for (int l_y = 0; l_y < i_img.m_h; ++l_y)
    for (int l_x = 0; l_x < i_img.m_w; ++l_x)
      l_n += i_img.at(l_x, l_y) != i_mat.at<uchar>(l_y, l_x);
  return l_n;
}
#endif

// Draws 0 or 255 for each pixel. The remainder is at most 99, so 100 percent gives an image with
// no zero at all, which the distance test relies on.
Image BinaryImage(int i_w, int i_h, unsigned i_seed, int i_percentOn) {
  Image l_img(i_w, i_h);
  std::mt19937 l_rng(i_seed);
  for (int l_y = 0; l_y < i_h; ++l_y)
    for (int l_x = 0; l_x < i_w; ++l_x)
      l_img.at(l_x, l_y) = (int)(l_rng() % 100) < i_percentOn ? 255 : 0;
  return l_img;
}

}  // namespace

// Each bordered pixel is traced back by subtracting the margins and clamping to the 13 x 9 source,
// hence the limits 12 and 8. With margins of 5, destination (0, 0) becomes (-5, -5) and must equal
// source (0, 0).
TEST(QmxBorder, ReplicatesTheNearestEdgePixel) {
  const Image l_src = qmx_test::RandomImage(13, 9, 2);
  struct Case {
    int top, left, bottom, right;
  } l_cases[] = {{5, 5, 5, 5}, {0, 3, 2, 0}, {1, 0, 0, 7}};
  for (const Case& l_c : l_cases) {
    const Image l_dst = Bordered(l_src, l_c.top, l_c.left, l_c.bottom, l_c.right);
    for (int l_y = 0; l_y < l_dst.m_h; ++l_y)
      for (int l_x = 0; l_x < l_dst.m_w; ++l_x)
        ASSERT_EQ(l_dst.at(l_x, l_y),
                  l_src.at(ClampI(l_x - l_c.left, 0, 12), ClampI(l_y - l_c.top, 0, 8)));
#ifdef QMX_TEST_WITH_OPENCV
    cv::Mat l_cv;
    cv::copyMakeBorder(AsMat(l_src), l_cv, l_c.top, l_c.bottom, l_c.left, l_c.right,
                       cv::BORDER_REPLICATE);
    EXPECT_EQ(Differences(l_dst, l_cv), 0);
#endif
  }
  // Ten columns cannot hold the 13 of the source even with no border, so the call must fail rather
  // than crop.
  Image l_small(10, 10);
  EXPECT_NE(ippiCopyReplicateBorder_8u_C1R(l_src.data(), l_src.m_step, l_src.size(), l_small.data(),
                                           l_small.m_step, l_small.size(), 0, 0),
            ippStsNoErr);
}

// The source pointer is advanced by the anchor, which cancels the primitive's own offset: the
// window for destination (x, y) then covers source columns x to x + mw - 1 and rows y to y + mh -
// 1, whatever the anchor. The widths vary so that rows of different lengths are covered, from 5 to
// 48 pixels.
TEST(QmxMedian, WindowStartsAtTheAnchorOffset) {
  struct Case {
    int w, h, mw, mh, ax, ay;
  } l_cases[] = {{37, 11, 5, 5, 0, 0}, {16, 4, 5, 5, 0, 0}, {5, 3, 5, 5, 0, 0},
                 {48, 6, 5, 5, 2, 2},  {21, 7, 3, 3, 0, 0}, {19, 5, 3, 5, 1, 4}};
  for (const Case& l_c : l_cases) {
    // Source with room for the window around every destination pixel.
    const Image l_src =
        qmx_test::RandomImage(l_c.w + l_c.mw, l_c.h + l_c.mh, (unsigned)(l_c.w * 7 + l_c.mw));
    // For the last case, anchor (1, 4), this is column 1 of row 4; the window reaches back from
    // there to the first pixel of the buffer and not before it.
    const Ipp8u* l_origin = l_src.data() + (size_t)l_c.ay * l_src.m_step + l_c.ax;
    Image l_dst(l_c.w, l_c.h, 5, 0);
    ASSERT_EQ(
        ippiFilterMedian_8u_C1R(l_origin, l_src.m_step, l_dst.data(), l_dst.m_step, l_dst.size(),
                                IppiSize{l_c.mw, l_c.mh}, IppiPoint{l_c.ax, l_c.ay}),
        ippStsNoErr);
    int l_bad = 0;
    for (int l_y = 0; l_y < l_c.h; ++l_y)
      for (int l_x = 0; l_x < l_c.w; ++l_x) {
        std::vector<int> l_v;
        for (int l_j = 0; l_j < l_c.mh; ++l_j)
          for (int l_i = 0; l_i < l_c.mw; ++l_i) l_v.push_back(l_src.at(l_x + l_i, l_y + l_j));
        std::sort(l_v.begin(), l_v.end());
        // The masks have an odd number of entries, so one middle value exists: index 12 of 25 for
        // 5 x 5, index 7 of 15 for 3 x 5.
        l_bad += l_dst.at(l_x, l_y) != l_v[l_v.size() / 2];
      }
    EXPECT_EQ(l_bad, 0) << l_c.w << "x" << l_c.h << " mask " << l_c.mw << "x" << l_c.mh;
  }
}

#ifdef QMX_TEST_WITH_OPENCV
TEST(QmxMedian, BorderedTopLeftAnchoredMedianIsOpenCvCentredMedian) {
  // A two-pixel replicated border and a window at the pixel's top left give OpenCV's centred
  // 5 x 5 median with replicated edges.
  for (unsigned l_seed : {1u, 2u}) {
    const Image l_src = qmx_test::RandomImage(45 + (int)l_seed, 29, l_seed);
    // The border moves source pixel (x, y) to (x + 2, y + 2), so a window starting at bordered (x,
    // y) is centred on that source pixel.
    const Image l_bordered = Bordered(l_src, 2, 2, 2, 2);
    Image l_dst(l_src.m_w, l_src.m_h, 1, 0);
    ASSERT_EQ(ippiFilterMedian_8u_C1R(l_bordered.data(), l_bordered.m_step, l_dst.data(),
                                      l_dst.m_step, l_dst.size(), IppiSize{5, 5}, IppiPoint{0, 0}),
              ippStsNoErr);
    cv::Mat l_cv;
    cv::medianBlur(AsMat(l_src), l_cv, 5);
    EXPECT_EQ(Differences(l_dst, l_cv), 0);
  }
}
#endif

// An even mask has no middle pixel to centre on, and a mask 5 wide has anchor columns 0 to 4, so 5
// is the first one outside.
TEST(QmxMedian, RefusesEvenMasksAndAnchorsOutside) {
  Image l_img(20, 20);
  Image l_dst(8, 8);
  EXPECT_NE(ippiFilterMedian_8u_C1R(l_img.data(), l_img.m_step, l_dst.data(), l_dst.m_step,
                                    l_dst.size(), IppiSize{4, 5}, IppiPoint{0, 0}),
            ippStsNoErr);
  EXPECT_NE(ippiFilterMedian_8u_C1R(l_img.data(), l_img.m_step, l_dst.data(), l_dst.m_step,
                                    l_dst.size(), IppiSize{5, 5}, IppiPoint{5, 0}),
            ippStsNoErr);
}

namespace {

// Dilation then erosion, both with the mask at (x + i - ax, y + j - ay) and clamped coordinates.
Image ReferenceClose(const Image& i_src, const std::vector<Ipp8u>& i_mask, int i_mw, int i_mh,
                     int i_ax, int i_ay) {
  // One pass over the image, taking the maximum for dilation or the minimum for erosion under the
  // nonzero mask entries.
  auto l_pass = [&](const Image& i_in, bool i_max) {
    Image l_out(i_in.m_w, i_in.m_h);
    for (int l_y = 0; l_y < i_in.m_h; ++l_y)
      for (int l_x = 0; l_x < i_in.m_w; ++l_x) {
        // The start value is the neutral one for 8-bit pixels, so the first masked pixel always
        // replaces or equals it.
        int l_v = i_max ? 0 : 255;
        for (int l_j = 0; l_j < i_mh; ++l_j)
          for (int l_i = 0; l_i < i_mw; ++l_i) {
            if (!i_mask[(size_t)(l_j * i_mw + l_i)]) continue;
            // Clamping the coordinates has the same effect as an endlessly replicated border, so
            // no bordered copy is needed.
            const int l_p = i_in.at(ClampI(l_x + l_i - i_ax, 0, i_in.m_w - 1),
                                    ClampI(l_y + l_j - i_ay, 0, i_in.m_h - 1));
            l_v = i_max ? std::max(l_v, l_p) : std::min(l_v, l_p);
          }
        l_out.at(l_x, l_y) = (Ipp8u)l_v;
      }
    return l_out;
  };
  // Neither pass mirrors the mask, so an off-centre anchor shifts the result. With the 5 x 1 mask
  // anchored at 1, a lone bright pixel in column 10 dilates to columns 7 to 11, and erosion keeps
  // only column 8.
  return l_pass(l_pass(i_src, true), false);
}

}  // namespace

// The masks cover a full square in two sizes, a cross with empty corners, and a flat line with an
// off-centre anchor. The first three are symmetric about their anchor, so only the line can reveal
// a mirrored mask or a misplaced anchor.
TEST(QmxMorphology, ClosingWithReplicatedBorders) {
  struct Case {
    int mw, mh, ax, ay;
    std::vector<Ipp8u> mask;
  } l_cases[] = {
      {3, 3, 1, 1, std::vector<Ipp8u>(9, 1)},
      {5, 5, 2, 2, std::vector<Ipp8u>(25, 1)},
      {3, 3, 1, 1, {0, 1, 0, 1, 1, 1, 0, 1, 0}},
      {5, 1, 1, 0, std::vector<Ipp8u>(5, 1)},
  };
  for (const Case& l_c : l_cases) {
    // Sparse and dense images stress different things: at 20 percent the closing mainly has
    // isolated bright pixels to handle, at 70 percent mainly small dark holes to fill.
    for (int l_on : {20, 70}) {
      const Image l_src = BinaryImage(33, 21, (unsigned)(l_on + l_c.mw), l_on);
      const IppiSize l_maskSize = {l_c.mw, l_c.mh};
      int l_size = 0;
      // The size query is checked only for a positive answer; the state itself is allocated by the
      // call below.
      ASSERT_EQ(ippiMorphAdvGetSize_8u_C1R(l_src.size(), l_maskSize, &l_size), ippStsNoErr);
      EXPECT_GT(l_size, 0);
      IppiMorphAdvState* l_state = nullptr;
      // The state carries the mask and anchor, which is why the closing call takes neither. It is
      // made for one image size and released with ippiMorphAdvFree.
      ASSERT_EQ(ippiMorphAdvInitAlloc_8u_C1R(&l_state, l_src.size(), l_c.mask.data(), l_maskSize,
                                             IppiPoint{l_c.ax, l_c.ay}),
                ippStsNoErr);
      Image l_dst(33, 21, 3, 0);
      ASSERT_EQ(ippiMorphCloseBorder_8u_C1R(l_src.data(), l_src.m_step, l_dst.data(), l_dst.m_step,
                                            l_src.size(), ippBorderRepl, l_state),
                ippStsNoErr);
      ippiMorphAdvFree(l_state);
      const Image l_ref = ReferenceClose(l_src, l_c.mask, l_c.mw, l_c.mh, l_c.ax, l_c.ay);
      int l_bad = 0;
      for (int l_y = 0; l_y < 21; ++l_y)
        for (int l_x = 0; l_x < 33; ++l_x) l_bad += l_dst.at(l_x, l_y) != l_ref.at(l_x, l_y);
      EXPECT_EQ(l_bad, 0) << l_c.mw << "x" << l_c.mh << " on " << l_on;
#ifdef QMX_TEST_WITH_OPENCV
      cv::Mat l_kernel(l_c.mh, l_c.mw, CV_8UC1, const_cast<Ipp8u*>(l_c.mask.data()));
      cv::Mat l_cv;
      cv::morphologyEx(AsMat(l_src), l_cv, cv::MORPH_CLOSE, l_kernel, cv::Point(l_c.ax, l_c.ay), 1,
                       cv::BORDER_REPLICATE);
      EXPECT_EQ(Differences(l_dst, l_cv), 0) << l_c.mw << "x" << l_c.mh << " on " << l_on;
#endif
    }
  }
}

// An empty mask selects no pixel, and a mask 3 wide has no column 3 for an anchor. The state made
// afterwards is valid for 8 x 8, so the two closings that follow are refused for their own
// arguments and not for a bad state.
TEST(QmxMorphology, RefusesWhatItCannotClose) {
  const Ipp8u l_ones[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  const Ipp8u l_zeros[9] = {};
  IppiMorphAdvState* l_state = nullptr;
  EXPECT_NE(ippiMorphAdvInitAlloc_8u_C1R(&l_state, IppiSize{8, 8}, l_zeros, IppiSize{3, 3},
                                         IppiPoint{1, 1}),
            ippStsNoErr);
  EXPECT_NE(ippiMorphAdvInitAlloc_8u_C1R(&l_state, IppiSize{8, 8}, l_ones, IppiSize{3, 3},
                                         IppiPoint{3, 1}),
            ippStsNoErr);
  ASSERT_EQ(ippiMorphAdvInitAlloc_8u_C1R(&l_state, IppiSize{8, 8}, l_ones, IppiSize{3, 3},
                                         IppiPoint{1, 1}),
            ippStsNoErr);
  Image l_img(9, 9);
  // Larger than the state was made for, and an unsupported border.
  EXPECT_NE(ippiMorphCloseBorder_8u_C1R(l_img.data(), l_img.m_step, l_img.data(), l_img.m_step,
                                        IppiSize{9, 9}, ippBorderRepl, l_state),
            ippStsNoErr);
  // The size fits the state here, which leaves the border type as the only reason to refuse.
  EXPECT_NE(ippiMorphCloseBorder_8u_C1R(l_img.data(), l_img.m_step, l_img.data(), l_img.m_step,
                                        IppiSize{8, 8}, ippBorderConst, l_state),
            ippStsNoErr);
  ippiMorphAdvFree(l_state);
  // Freeing a null state must be harmless.
  ippiMorphAdvFree(nullptr);
}

TEST(QmxDistance, MetricsOfTheChamferMasks) {
  struct Case {
    int size;
    IppiNorm norm;
    std::vector<Ipp32s> expect;
  } l_cases[] = {{3, ippiNormInf, {1, 1}},   {3, ippiNormL1, {1, 2}},
                 {3, ippiNormL2, {2, 3}},    {5, ippiNormInf, {1, 1, 2}},
                 {5, ippiNormL1, {1, 2, 3}}, {5, ippiNormL2, {4, 6, 9}}};
  for (const Case& l_c : l_cases) {
    // The -1 prefill makes an entry that was not written show up as a mismatch. The length of the
    // expected list decides how many entries are compared, two for size 3 and three for size 5.
    Ipp32s l_m[3] = {-1, -1, -1};
    ASSERT_EQ(ippiGetDistanceTransformMask_32s(l_c.size, l_c.norm, l_m), ippStsNoErr);
    EXPECT_EQ(std::vector<Ipp32s>(l_m, l_m + l_c.expect.size()), l_c.expect);
  }
  Ipp32s l_m[3];
  EXPECT_NE(ippiGetDistanceTransformMask_32s(7, ippiNormL2, l_m), ippStsNoErr);
}

// The reference finds, for every pixel, the cheapest chain of mask moves to any zero pixel, and
// the transform must give exactly that value, clipped to 8 bits.
TEST(QmxDistance, EqualsShortestChamferPathsInsideTheImage) {
  Ipp32s l_metrics[3];
  ASSERT_EQ(ippiGetDistanceTransformMask_32s(5, ippiNormL2, l_metrics), ippStsNoErr);
  // Sparse zeros give long distances (saturated at 255); an image without zeros is all 255.
  for (int l_percentOn : {97, 80, 100}) {
    const int l_w = 61, l_h = 47;
    Image l_src = BinaryImage(l_w, l_h, (unsigned)l_percentOn, l_percentOn);
    Image l_dst(l_w, l_h, 1, 0);
    ASSERT_EQ(ippiDistanceTransform_5x5_8u_C1R(l_src.data(), l_src.m_step, l_dst.data(),
                                               l_dst.m_step, l_src.size(), l_metrics),
              ippStsNoErr);
    // Dijkstra over the 16 moves of the 5 x 5 mask.
    std::vector<int> l_dist((size_t)(l_w * l_h), 1 << 30);
    using Entry = std::pair<int, int>;
    // std::greater turns the queue into a smallest-first one, and pairs compare by distance before
    // index, so the nearest open pixel comes out next.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> l_queue;
    for (int l_y = 0; l_y < l_h; ++l_y)
      for (int l_x = 0; l_x < l_w; ++l_x)
        if (l_src.at(l_x, l_y) == 0) {
          // Every zero pixel is a starting point at distance 0, so a single search serves the
          // whole image.
          l_dist[(size_t)(l_y * l_w + l_x)] = 0;
          l_queue.push({0, l_y * l_w + l_x});
        }
    while (!l_queue.empty()) {
      const auto [l_d, l_i] = l_queue.top();
      l_queue.pop();
      // A pixel is pushed again whenever its distance improves, and the older entry stays queued.
      // Such an entry is recognised by its larger distance and dropped.
      if (l_d > l_dist[(size_t)l_i]) continue;
      for (int l_dy = -2; l_dy <= 2; ++l_dy)
        for (int l_dx = -2; l_dx <= 2; ++l_dx) {
          // The absolute offsets sort the 25 cells into 4 axial moves, 4 diagonal and 8 knight's
          // moves. The centre is skipped, and so are (2, 0) and (2, 2), because two shorter moves
          // in the same direction cost the same as the jump would.
          const int l_ax = abs(l_dx), l_ay = abs(l_dy);
          int l_cost;
          if (l_ax + l_ay == 1)
            l_cost = l_metrics[0];
          else if (l_ax == 1 && l_ay == 1)
            l_cost = l_metrics[1];
          else if (l_ax + l_ay == 3 && l_ax > 0 && l_ay > 0)
            l_cost = l_metrics[2];
          else
            continue;
          const int l_x = l_i % l_w + l_dx, l_y = l_i / l_w + l_dy;
          // Paths may not leave the image, so a route outside the frame can never shorten a
          // distance.
          if (l_x < 0 || l_y < 0 || l_x >= l_w || l_y >= l_h) continue;
          const int l_j = l_y * l_w + l_x;
          if (l_d + l_cost < l_dist[(size_t)l_j]) {
            l_dist[(size_t)l_j] = l_d + l_cost;
            l_queue.push({l_d + l_cost, l_j});
          }
        }
    }
    // Without any zero pixel the queue starts empty and the distances keep their huge start value,
    // which the minimum below turns into 255.
    int l_bad = 0;
    for (int l_y = 0; l_y < l_h; ++l_y)
      for (int l_x = 0; l_x < l_w; ++l_x)
        l_bad += l_dst.at(l_x, l_y) != std::min(l_dist[(size_t)(l_y * l_w + l_x)], 255);
    EXPECT_EQ(l_bad, 0) << l_percentOn;
  }
}
