// Remap, resize and perspective warp against double-precision references.
#include <gtest/gtest.h>

#include <random>

#include "qmx.h"
#include "qmx_reference.h"

using qmx_test::CubicAt;
using qmx_test::Image;
using qmx_test::Saturated;

namespace {

// Two coordinate planes, one for source x and one for source y, that share a byte step. Each row
// has two spare floats, so 40 columns give a step of 168 and a mix-up of width and step would read
// wrong coordinates.
struct Maps {
  int m_w, m_h, m_step;
  std::vector<float> m_x, m_y;
  Maps(int i_w, int i_h)
      : m_w(i_w),
        m_h(i_h),
        m_step((i_w + 2) * 4),
        m_x((size_t)(i_w + 2) * i_h),
        m_y((size_t)(i_w + 2) * i_h) {}
  // Returns a reference so that tests can write an entry and also pass its address as a one-pixel
  // map.
  float& x(int i_c, int i_r) { return m_x[(size_t)i_r * (m_w + 2) + i_c]; }
  float& y(int i_c, int i_r) { return m_y[(size_t)i_r * (m_w + 2) + i_c]; }
};

// Prefill for destinations: a pixel that the primitive has to skip must still hold it afterwards.
constexpr Ipp8u kUntouched = 0x5A;

}  // namespace

// Compares one remap call with the reference, then repeats it pixel by pixel. Both interpolation
// modes run over the same maps, so they meet the same inside, outside and edge points.
TEST(QmxRemap, MatchesReferenceAndLeavesPointsOutsideTheRegionAlone) {
  const Image l_src = qmx_test::RandomImage(23, 17, 7);
  const IppiRect l_roi = {2, 1, 18, 14};  // pixels 2..19 x 1..14
  // The last column and row are inclusive: 2 + 18 - 1 = 19 and 1 + 14 - 1 = 14.
  const int l_x1 = 19, l_y1 = 14;
  Maps l_maps(40, 30);
  std::mt19937 l_rng(3);
  // The top half samples well inside the region (the vector path), the rest anywhere.
  std::uniform_real_distribution<float> l_ux(0.0f, 23.0f), l_uy(-1.0f, 17.0f);
  std::uniform_real_distribution<float> l_ix(3.0f, 17.99f), l_iy(2.0f, 12.99f);
  for (int l_r = 0; l_r < 30; ++l_r)
    for (int l_c = 0; l_c < 40; ++l_c) {
      l_maps.x(l_c, l_r) = l_r < 15 ? l_ix(l_rng) : l_ux(l_rng);
      l_maps.y(l_c, l_r) = l_r < 15 ? l_iy(l_rng) : l_uy(l_rng);
    }
  // The region's exact edges, and points just inside the last column and row.
  const float l_edges[][2] = {{2.0f, 1.0f},     {19.0f, 14.0f},  {18.9999f, 13.9999f},
                              {19.0001f, 5.0f}, {1.9999f, 5.0f}, {5.0f, 14.0001f}};
  // Overwrites the first six entries of row 0. The first three points belong to the region, whose
  // far edge counts as inside, and the last three miss it by 0.0001.
  for (int l_i = 0; l_i < 6; ++l_i) {
    l_maps.x(l_i, 0) = l_edges[l_i][0];
    l_maps.y(l_i, 0) = l_edges[l_i][1];
  }
  for (int l_mode : {IPPI_INTER_CUBIC, IPPI_INTER_LINEAR}) {
    Image l_dst(40, 30, 4, kUntouched);
    ASSERT_EQ(ippiRemap_8u_C1R(l_src.data(), l_src.size(), l_src.m_step, l_roi, l_maps.m_x.data(),
                               l_maps.m_step, l_maps.m_y.data(), l_maps.m_step, l_dst.data(),
                               l_dst.m_step, IppiSize{40, 30}, l_mode),
              ippStsNoErr);
    int l_inside = 0;
    for (int l_r = 0; l_r < 30; ++l_r)
      for (int l_c = 0; l_c < 40; ++l_c) {
        const double l_x = l_maps.x(l_c, l_r), l_y = l_maps.y(l_c, l_r);
        const bool l_in = l_x >= 2 && l_x <= l_x1 && l_y >= 1 && l_y <= l_y1;
        if (!l_in) {
          EXPECT_EQ(l_dst.at(l_c, l_r), kUntouched) << l_x << "," << l_y;
          continue;
        }
        ++l_inside;
        // Taps are clamped to the region, not to the image.
        const double l_ref = l_mode == IPPI_INTER_CUBIC
                                 ? CubicAt(l_src, l_x, l_y, 2, 1, l_x1, l_y1)
                                 : qmx_test::LinearAt(l_src, l_x, l_y, l_x1, l_y1);
        // One grey level is allowed because float weights can tip a value across a rounding
        // boundary that the double reference does not cross.
        EXPECT_NEAR(l_dst.at(l_c, l_r), Saturated(l_ref), 1)
            << l_mode << " at " << l_x << "," << l_y;
      }
    // The top half supplies 15 * 40 = 600 points, three of which were replaced by outside ones, so
    // passing 600 proves that some of the freely placed points were sampled too.
    EXPECT_GT(l_inside, 600);
    // Pixel by pixel (one-pixel maps take the scalar path) the result is the same, bit for bit.
    int l_differ = 0;
    for (int l_r = 0; l_r < 30; ++l_r)
      for (int l_c = 0; l_c < 40; ++l_c) {
        // Starts from the same prefill, so a skipped point must be skipped on both routes. The map
        // steps of 4 are one float, the whole row of a one-pixel map.
        Ipp8u l_one = kUntouched;
        ASSERT_EQ(
            ippiRemap_8u_C1R(l_src.data(), l_src.size(), l_src.m_step, l_roi, &l_maps.x(l_c, l_r),
                             4, &l_maps.y(l_c, l_r), 4, &l_one, 1, IppiSize{1, 1}, l_mode),
            ippStsNoErr);
        l_differ += l_one != l_dst.at(l_c, l_r);
      }
    EXPECT_EQ(l_differ, 0);
  }
}

TEST(QmxRemap, PointJustBelowTheLastPixelReadsNothingPastTheImage) {
  // No padding: a tap past the last row or column would leave the buffer (caught by ASan).
  const Image l_src = qmx_test::RandomImage(10, 10, 11);
  // The zero pad makes the buffer exactly 100 bytes, with nothing after the last pixel.
  Image l_tight(10, 10, 0);
  for (int l_y = 0; l_y < 10; ++l_y)
    for (int l_x = 0; l_x < 10; ++l_x) l_tight.at(l_x, l_y) = l_src.at(l_x, l_y);
  // At 8.9999 the base pixel is 8 and the four taps are 7 to 10; at 9.0 they are 8 to 11. Those
  // past 9 must be clamped to 9.
  const float l_mx[3] = {8.9999f, 9.0f, 0.0f}, l_my[3] = {8.9999f, 9.0f, 0.0f};
  Ipp8u l_out[3] = {0, 0, 0};
  ASSERT_EQ(ippiRemap_8u_C1R(l_tight.data(), l_tight.size(), 10, IppiRect{0, 0, 10, 10}, l_mx, 12,
                             l_my, 12, l_out, 3, IppiSize{3, 1}, IPPI_INTER_CUBIC),
            ippStsNoErr);
  for (int l_i = 0; l_i < 3; ++l_i)
    EXPECT_NEAR(l_out[l_i], Saturated(CubicAt(l_tight, l_mx[l_i], l_my[l_i], 0, 0, 9, 9)), 1);
  // On an exact pixel position the cubic weights are 0, 1, 0, 0, so the value must come back
  // unchanged and no tolerance is needed.
  EXPECT_EQ(l_out[1], l_tight.at(9, 9));
  EXPECT_EQ(l_out[2], l_tight.at(0, 0));
}

TEST(QmxRemap, CubicReproducesACubicImage) {
  // Integer-valued at the pixels, cubic along each axis: the interpolation must give the
  // polynomial back between the pixels, up to the final rounding.
  auto l_f = [](double i_x, double i_y) {
    // Both fractions are whole numbers at integer coordinates, and the largest value, at (9, 9),
    // is 10 + 9 + 18 + 36 + 84 + 81 = 238. The cast to 8 bits therefore loses nothing, which the
    // test depends on.
    return 10 + i_x + 2 * i_y + i_x * (i_x - 1) / 2 + i_y * (i_y - 1) * (i_y - 2) / 6 + i_x * i_y;
  };
  Image l_src(10, 10);
  for (int l_y = 0; l_y < 10; ++l_y)
    for (int l_x = 0; l_x < 10; ++l_x) l_src.at(l_x, l_y) = (Ipp8u)l_f(l_x, l_y);
  Maps l_maps(16, 16);
  std::mt19937 l_rng(5);
  // Positions from 1 to just below 7 use taps 0 to 8, all inside the image. A clamped tap would no
  // longer lie on the polynomial.
  std::uniform_real_distribution<float> l_u(1.0f, 6.999f);
  for (int l_r = 0; l_r < 16; ++l_r)
    for (int l_c = 0; l_c < 16; ++l_c) {
      l_maps.x(l_c, l_r) = l_u(l_rng);
      l_maps.y(l_c, l_r) = l_u(l_rng);
    }
  Image l_dst(16, 16);
  ASSERT_EQ(ippiRemap_8u_C1R(l_src.data(), l_src.size(), l_src.m_step, IppiRect{0, 0, 10, 10},
                             l_maps.m_x.data(), l_maps.m_step, l_maps.m_y.data(), l_maps.m_step,
                             l_dst.data(), l_dst.m_step, IppiSize{16, 16}, IPPI_INTER_CUBIC),
            ippStsNoErr);
  for (int l_r = 0; l_r < 16; ++l_r)
    for (int l_c = 0; l_c < 16; ++l_c)
      EXPECT_NEAR(l_dst.at(l_c, l_r), l_f(l_maps.x(l_c, l_r), l_maps.y(l_c, l_r)), 0.5 + 1e-3);
}

// Each call spoils one argument: an unknown interpolation mode, a null map, a region wholly
// outside the image, and a map step of 31 where eight floats need 32.
TEST(QmxRemap, RefusesBadArguments) {
  Image l_img(8, 8);
  float l_map[64] = {};
  const IppiRect l_roi = {0, 0, 8, 8};
  EXPECT_NE(ippiRemap_8u_C1R(l_img.data(), l_img.size(), 8, l_roi, l_map, 32, l_map, 32,
                             l_img.data(), l_img.m_step, IppiSize{8, 8}, 3),
            ippStsNoErr);
  EXPECT_NE(ippiRemap_8u_C1R(l_img.data(), l_img.size(), 8, l_roi, nullptr, 32, l_map, 32,
                             l_img.data(), l_img.m_step, IppiSize{8, 8}, IPPI_INTER_CUBIC),
            ippStsNoErr);
  EXPECT_NE(
      ippiRemap_8u_C1R(l_img.data(), l_img.size(), 8, IppiRect{20, 20, 4, 4}, l_map, 32, l_map, 32,
                       l_img.data(), l_img.m_step, IppiSize{8, 8}, IPPI_INTER_CUBIC),
      ippStsNoErr);
  EXPECT_NE(ippiRemap_8u_C1R(l_img.data(), l_img.size(), 8, l_roi, l_map, 31, l_map, 32,
                             l_img.data(), l_img.m_step, IppiSize{8, 8}, IPPI_INTER_CUBIC),
            ippStsNoErr);
}

// Destination pixel x samples the source at region start + x / factor, with no half-pixel shift:
// for start 3 and factor 2/3, x = 2 reads column 6. The written size is region size times factor,
// rounded down, so 31 * 0.5 gives 15 and 23 * 0.25 gives 5.
TEST(QmxResize, LegacyMappingWithoutHalfPixelCentring) {
  struct Case {
    int srcW, srcH;
    IppiRect roi;
    double fx, fy;
    int mode;
    int expectW, expectH;
  } l_cases[] = {
      {31, 23, {3, 2, 24, 18}, 2.0 / 3.0, 2.0 / 3.0, IPPI_INTER_CUBIC, 16, 12},
      {31, 23, {0, 0, 31, 23}, 0.5, 0.25, IPPI_INTER_LINEAR, 15, 5},
      {31, 23, {5, 4, 12, 9}, 1.7, 1.3, IPPI_INTER_CUBIC, 20, 11},
      {31, 23, {1, 1, 20, 20}, 1.0, 1.0, IPPI_INTER_CUBIC, 20, 20},
      {800, 750, {0, 0, 800, 750}, 2.0 / 3.0, 2.0 / 3.0, IPPI_INTER_CUBIC, 533, 500},
  };
  for (const Case& l_c : l_cases) {
    const Image l_src = qmx_test::RandomImage(l_c.srcW, l_c.srcH, (unsigned)l_c.srcW + l_c.roi.x);
    // Three more columns and two more rows than the expected size reveal any write beyond it.
    const int l_dw = l_c.expectW + 3, l_dh = l_c.expectH + 2;
    Image l_dst(l_dw, l_dh, 1, kUntouched);
    ASSERT_EQ(ippiResize_8u_C1R(l_src.data(), l_src.size(), l_src.m_step, l_c.roi, l_dst.data(),
                                l_dst.m_step, IppiSize{l_dw, l_dh}, l_c.fx, l_c.fy, l_c.mode),
              ippStsNoErr);
    const int l_x0 = l_c.roi.x, l_y0 = l_c.roi.y;
    // Last column and row of the region, inclusive; cubic taps stop there even though the image
    // goes on.
    const int l_x1 = l_x0 + l_c.roi.width - 1, l_y1 = l_y0 + l_c.roi.height - 1;
    int l_bad = 0;
    for (int l_y = 0; l_y < l_dh; ++l_y)
      for (int l_x = 0; l_x < l_dw; ++l_x) {
        if (l_x >= l_c.expectW || l_y >= l_c.expectH) {
          l_bad += l_dst.at(l_x, l_y) != kUntouched;
          continue;
        }
        const double l_sx = l_x0 + l_x / l_c.fx, l_sy = l_y0 + l_y / l_c.fy;
        double l_ref;
        if (l_c.mode == IPPI_INTER_CUBIC) {
          l_ref = CubicAt(l_src, l_sx, l_sy, l_x0, l_y0, l_x1, l_y1);
        } else {
          l_ref = qmx_test::LinearAt(l_src, l_sx, l_sy, l_x1, l_y1);
        }
        l_bad += abs(l_dst.at(l_x, l_y) - Saturated(l_ref)) > 1;
      }
    EXPECT_EQ(l_bad, 0) << l_c.srcW << "x" << l_c.srcH << " factor " << l_c.fx << "," << l_c.fy;
  }
}

// The matrices are the identity, a mild perspective, one that swaps the axes, and one whose
// denominator changes sign within the destination. Pixels are written only where the destination
// region and the source region both allow it.
TEST(QmxWarpPerspective, SamplesInsideTheRegionAndKeepsTheRest) {
  const Image l_src = qmx_test::RandomImage(40, 30, 21);
  const IppiRect l_roi = {1, 2, 36, 25};
  const double l_cases[][3][3] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0.9, 0.1, 3.5}, {-0.05, 1.1, 1.25}, {0.001, -0.002, 1.0}},
      {{0, 1.2, 0.3}, {0.8, 0, -2.0}, {0.0005, 0.0005, 0.98}},
      // The denominator vanishes on the line x + y = 40: no point there is written.
      {{1, 0, 0}, {0, 1, 0}, {-0.025, -0.025, 1.0}},
  };
  for (const auto& l_m : l_cases) {
    Image l_dst(45, 35, 2, kUntouched);
    const IppiRect l_dstRoi = {2, 1, 40, 32};
    ASSERT_EQ(
        ippiWarpPerspectiveBack_8u_C1R(l_src.data(), l_src.size(), l_src.m_step, l_roi,
                                       l_dst.data(), l_dst.m_step, l_dstRoi, l_m, IPPI_INTER_CUBIC),
        ippStsNoErr);
    int l_bad = 0;
    for (int l_y = 0; l_y < 35; ++l_y)
      for (int l_x = 0; l_x < 45; ++l_x) {
        const bool l_inDst = l_x >= 2 && l_x < 42 && l_y >= 1 && l_y < 33;
        // Same double-precision expressions as the warp itself, so both sides agree on points that
        // land exactly on the region's edge, as the identity produces. Past x + y = 40 the last
        // matrix has a negative denominator, which makes the coordinates negative and so outside.
        const double l_w = l_m[2][0] * l_x + l_m[2][1] * l_y + l_m[2][2];
        const double l_sx = (l_m[0][0] * l_x + l_m[0][1] * l_y + l_m[0][2]) / l_w;
        const double l_sy = (l_m[1][0] * l_x + l_m[1][1] * l_y + l_m[1][2]) / l_w;
        const bool l_inSrc = l_sx >= 1 && l_sx <= 36 && l_sy >= 2 && l_sy <= 26;
        if (!l_inDst || !l_inSrc) {
          l_bad += l_dst.at(l_x, l_y) != kUntouched;
          continue;
        }
        l_bad += abs(l_dst.at(l_x, l_y) - Saturated(CubicAt(l_src, l_sx, l_sy, 1, 2, 36, 26))) > 1;
      }
    EXPECT_EQ(l_bad, 0) << l_m[0][0];
  }
}

// A transposed, stretched map over a 300 x 400 image, partly outside the region: the same
// destination from the scalar reference, and on 1, 2, 5 and 16 threads.
TEST(QmxRemap, SameResultOnEveryThreadCount) {
  std::mt19937 l_rng(5);
  Image l_src(300, 400);
  for (auto& l_p : l_src.m_px) l_p = (Ipp8u)(l_rng() & 0xFF);
  const int l_w = 203, l_h = 150;  // rows and columns that fill no whole band or block
  Maps l_maps(l_w, l_h);
  for (int l_r = 0; l_r < l_h; ++l_r)
    for (int l_c = 0; l_c < l_w; ++l_c) {
      // Source x depends mainly on the row and source y on the column, so walking along a
      // destination row runs down the source. Columns 0 and 1 have a negative y in every row and
      // must stay untouched; x stays between about 97 and 291.
      l_maps.x(l_c, l_r) = 290.5f - 1.3f * (float)l_r + 0.001f * (float)l_c;
      l_maps.y(l_c, l_r) = -4.0f + 1.97f * (float)l_c + 0.003f * (float)l_r;
    }
  const IppiRect l_roi = {0, 0, 300, 400};
  // Within one grey level of the double-precision reference (the float weights round).
  std::vector<Ipp8u> l_expected((size_t)l_w * l_h, kUntouched);
  for (int l_r = 0; l_r < l_h; ++l_r)
    for (int l_c = 0; l_c < l_w; ++l_c) {
      const float l_x = l_maps.x(l_c, l_r), l_y = l_maps.y(l_c, l_r);
      if (l_x >= 0 && l_x <= 299 && l_y >= 0 && l_y <= 399)
        l_expected[(size_t)l_r * l_w + l_c] = Saturated(CubicAt(l_src, l_x, l_y, 0, 0, 299, 399));
    }
  // Keeps the single-thread result as the baseline. Later runs must equal it byte for byte, so the
  // split into threads may not change even a rounding.
  std::vector<Ipp8u> l_first;
  for (int l_threads : {1, 2, 5, 16}) {
    ASSERT_EQ(ippSetNumThreads(l_threads), ippStsNoErr);
    std::vector<Ipp8u> l_dst((size_t)l_w * l_h, kUntouched);
    ASSERT_EQ(ippiRemap_8u_C1R(l_src.data(), l_src.size(), l_src.m_step, l_roi, l_maps.m_x.data(),
                               l_maps.m_step, l_maps.m_y.data(), l_maps.m_step, l_dst.data(), l_w,
                               IppiSize{l_w, l_h}, IPPI_INTER_CUBIC),
              ippStsNoErr);
    if (l_first.empty()) l_first = l_dst;
    EXPECT_EQ(l_dst, l_first) << l_threads << " threads";
  }
  // Puts the setting back to one thread so that 16 does not carry over into tests that run later.
  ippSetNumThreads(1);
  int l_differ = 0;
  // Comparing the baseline alone with the reference is enough, since the other runs were required
  // to be identical to it.
  for (size_t l_i = 0; l_i < l_first.size(); ++l_i)
    l_differ += std::abs(l_first[l_i] - l_expected[l_i]) > 1;
  EXPECT_EQ(l_differ, 0);
}
