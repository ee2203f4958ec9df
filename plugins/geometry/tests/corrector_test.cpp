/*
 * Drives the GeometryLib corrector from creation to correction and checks its sampling maps,
 * output pixels and return codes. Built packs a model, creates a corrector and builds its maps for
 * one raw and one output area, while Frame supplies the images that GeometryLib_CorrectImage reads
 * and writes. Expected pixels come from a known crop, from the full-size correction or from the
 * same steps done by hand, so they are compared for equality. Maps must be built before a
 * correction, and released before they can be built again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "GeometryLib.h"
#include "geometry_test_models.h"
#include "qmx.h"

using geometry_test::Model;
using geometry_test::ModelBytes;

namespace {

// Owns the pixels in m_px while m_img.m_imageData points into them. Moving a Frame keeps that
// pointer good, because a moved vector hands over its buffer. A copied Frame still points at the
// source's pixels until m_imageData is set again.
struct Frame {
  std::vector<unsigned char> m_px;
  BDS_Image m_img;
  Frame(unsigned i_w, unsigned i_h, unsigned char i_fill = 0) : m_px((size_t)i_w * i_h, i_fill) {
    std::memset(&m_img, 0, sizeof m_img);
    m_img.m_magic = 0xBEEFBABE;
    m_img.m_version = 1;
    m_img.m_width = i_w;
    m_img.m_height = i_h;
    m_img.m_imageNumber = 42;
    m_img.m_imageData = m_px.data();
  }
  // The row length comes from m_img's width. CorrectImage rewrites the size in the header it is
  // given, so tests that read the result through at() pass it a copy of m_img.
  unsigned char at(unsigned i_x, unsigned i_y) const {
    return m_px[(size_t)i_y * m_img.m_width + i_x];
  }
};

// The same seed gives the same mt19937 sequence on each run, so a failing pixel can be reproduced.
Frame RandomFrame(unsigned i_w, unsigned i_h, unsigned i_seed) {
  Frame l_f(i_w, i_h);
  std::mt19937 l_rng(i_seed);
  for (auto& l_p : l_f.m_px) l_p = (unsigned char)(l_rng() & 0xFF);
  return l_f;
}

// A corrector built for one model and areas, destroyed with the test.
struct Built {
  GeometryCorrector* m_c = nullptr;
  // gtest's ASSERT macros cannot be used in a constructor, so a failed build is recorded here and
  // the test body still runs.
  Built(const GeometryModel& i_m, const uint16_t (&i_raw)[4], const uint16_t (&i_out)[4]) {
    EXPECT_EQ(GeometryLib_Create(&m_c), 0);
    ModelBytes l_b(i_m);
    EXPECT_EQ(GeometryLib_BuildMaps(&m_c, &l_b.m_buffer, i_raw, i_out), 0);
  }
  ~Built() { GeometryLib_Destroy(&m_c); }
  // Map steps count bytes, not floats, so the row is found through a byte pointer before the float
  // index is applied. It serves the half and quarter maps too when given their own step.
  float full(const float* i_map, int i_step, int i_x, int i_y) const {
    return ((const float*)((const unsigned char*)i_map + (size_t)i_step * i_y))[i_x];
  }
};

// With an identity matrix plus shift and no radial terms, output (u, v) lands on raw (u + tx, v +
// ty), which lets tests state expected positions as whole numbers.
GeometryModel Translation(double i_tx, double i_ty, unsigned i_rw, unsigned i_rh) {
  const double l_H[9] = {1, 0, i_tx, 0, 1, i_ty, 0, 0, 1};
  return Model(l_H, 0.0, 0.0, 0, 0, i_rw, i_rh);
}

}  // namespace

TEST(GeometryCorrector, LifeCycleAndArgumentChecks) {
  GeometryCorrector* l_c = nullptr;
  EXPECT_EQ(GeometryLib_Create(nullptr), -1);
  ASSERT_EQ(GeometryLib_Create(&l_c), 0);
  ASSERT_NE(l_c, nullptr);
  EXPECT_EQ(l_c->m_built, 0);
  ModelBytes l_b(Translation(5, 5, 64, 48));
  const uint16_t l_raw[4] = {0, 0, 64, 48}, l_out[4] = {0, 0, 40, 30};
  uint16_t l_r[4], l_o[4];
  GeometryCorrector* l_null = nullptr;
  EXPECT_EQ(GeometryLib_GetParameters(&l_c, l_r, l_o), -1);  // not built
  // ReleaseMaps answers missing maps with -4, the code BuildMaps gives when maps already exist,
  // whereas GetParameters answers them with -1.
  EXPECT_EQ(GeometryLib_ReleaseMaps(&l_c), -4);
  // l_null is a valid address that holds a null corrector, a different case from passing nullptr
  // itself.
  EXPECT_EQ(GeometryLib_BuildMaps(&l_null, &l_b.m_buffer, l_raw, l_out), -1);
  EXPECT_EQ(GeometryLib_BuildMaps(&l_c, nullptr, l_raw, l_out), -1);
  EXPECT_EQ(GeometryLib_BuildMaps(&l_c, &l_b.m_buffer, nullptr, l_out), -1);
  ASSERT_EQ(GeometryLib_BuildMaps(&l_c, &l_b.m_buffer, l_raw, l_out), 0);
  EXPECT_EQ(GeometryLib_BuildMaps(&l_c, &l_b.m_buffer, l_raw, l_out), -4);
  ASSERT_EQ(GeometryLib_GetParameters(&l_c, l_r, l_o), 0);
  EXPECT_EQ(std::memcmp(l_r, l_raw, sizeof l_r), 0);
  EXPECT_EQ(std::memcmp(l_o, l_out, sizeof l_o), 0);
  EXPECT_EQ(GeometryLib_ReleaseMaps(&l_c), 0);
  EXPECT_EQ(l_c->m_xMap, nullptr);
  EXPECT_EQ(GeometryLib_ReleaseMaps(&l_c), -4);
  ASSERT_EQ(GeometryLib_BuildMaps(&l_c, &l_b.m_buffer, l_raw, l_out), 0);  // built again
  EXPECT_EQ(GeometryLib_Destroy(&l_null), -1);
  EXPECT_EQ(GeometryLib_Destroy(nullptr), -1);
  EXPECT_EQ(GeometryLib_Destroy(&l_c), 0);  // frees built maps too (checked by ASan)
}

TEST(GeometryCorrector, CorrectImageRefusals) {
  const uint16_t l_raw[4] = {0, 0, 64, 48}, l_out[4] = {0, 0, 40, 30};
  Built l_b(Translation(5, 5, 64, 48), l_raw, l_out);
  GeometryCorrector* l_empty = nullptr;
  ASSERT_EQ(GeometryLib_Create(&l_empty), 0);
  Frame l_in(64, 48), l_dst(40, 30, 0x77);
  struct Case {
    const char* what;
    unsigned rw, rh, factor, ow, oh;
    bool nullIn, nullOut, unbuilt;
    int expect;
  } l_cases[] = {
      {"factor 0", 64, 48, 0, 40, 30, false, false, false, -1},
      {"raw pixels null", 64, 48, 1, 40, 30, true, false, false, -1},
      {"output pixels null", 64, 48, 1, 40, 30, false, true, false, -1},
      {"no maps", 64, 48, 1, 40, 30, false, false, true, -1},
      {"raw one column wider", 65, 48, 1, 40, 30, false, false, false, -5},
      {"raw one column narrower", 63, 48, 1, 40, 30, false, false, false, -5},
      {"raw one row taller", 64, 49, 1, 40, 30, false, false, false, -5},
      {"raw one row shorter", 64, 47, 1, 40, 30, false, false, false, -5},
      {"output too small", 64, 48, 1, 40, 29, false, false, false, -5},
      {"output other shape but room enough", 64, 48, 2, 10, 30, false, false, false, 0},
  };
  // The cases share one output buffer, and each refusal is checked against its 0x77 fill. The
  // accepted case writes pixels, so it has to stay last in the table.
  for (const Case& l_c : l_cases) {
    // Each case edits copies of the headers, so sizes and null pointers from one case do not leak
    // into the next. The pixel buffers behind them stay 64 x 48 and 40 x 30.
    BDS_Image l_raw = l_in.m_img, l_o = l_dst.m_img;
    l_raw.m_width = l_c.rw;
    l_raw.m_height = l_c.rh;
    l_o.m_width = l_c.ow;
    l_o.m_height = l_c.oh;
    if (l_c.nullIn) l_raw.m_imageData = nullptr;
    if (l_c.nullOut) l_o.m_imageData = nullptr;
    GeometryCorrector** l_which = l_c.unbuilt ? &l_empty : &l_b.m_c;
    // The raw size must match the raw area exactly, but the output is judged by its pixel count.
    // 40 x 29 = 1160 is short of the 1200 needed at factor 1, while 10 x 30 = 300 just holds the
    // 20 x 15 image of factor 2.
    EXPECT_EQ(GeometryLib_CorrectImage(l_which, &l_raw, l_c.factor, &l_o), l_c.expect) << l_c.what;
    if (l_c.expect != 0) {
      EXPECT_EQ(l_o.m_width, l_c.ow) << l_c.what;  // nothing written on a refusal
      EXPECT_EQ(l_dst.m_px, std::vector<unsigned char>(40 * 30, 0x77)) << l_c.what;
    } else {
      // On success the header takes the corrected size, 40 / 2 by 30 / 2, in place of the 10 x 30
      // passed in.
      EXPECT_EQ(l_o.m_width, 20u);
      EXPECT_EQ(l_o.m_height, 15u);
    }
  }
  EXPECT_EQ(GeometryLib_CorrectImage(nullptr, &l_in.m_img, 1, &l_dst.m_img), -1);
  GeometryLib_Destroy(&l_empty);
}

TEST(GeometryCorrector, PureTranslationGivesTheRawCrop) {
  // Output (j, i) shows raw (j + ox + tx - rx, i + oy + ty - ry) of the raw area.
  const uint16_t l_raw[4] = {7, 3, 90, 70}, l_out[4] = {2, 4, 48, 36};
  const int l_tx = 20, l_ty = 12;
  // Raw x is j + 2 + 20 - 7 = j + 15 and raw y is i + 4 + 12 - 3 = i + 13. They reach at most 62
  // and 48 in the 90 x 70 area, so clamping never alters the crop.
  Built l_b(Translation(l_tx, l_ty, 120, 90), l_raw, l_out);
  const Frame l_in = RandomFrame(90, 70, 4);
  Frame l_dst(48, 36);
  BDS_Image l_o = l_dst.m_img;
  ASSERT_EQ(GeometryLib_CorrectImage(&l_b.m_c, &l_in.m_img, 1, &l_o), 0);
  EXPECT_EQ(l_o.m_magic, 0xBEEFBABEu);
  EXPECT_EQ(l_o.m_imageNumber, 42u);
  for (unsigned l_i = 0; l_i < 36; ++l_i)
    for (unsigned l_j = 0; l_j < 48; ++l_j)
      ASSERT_EQ(l_dst.at(l_j, l_i), l_in.at(l_j + 2 + l_tx - 7, l_i + 4 + l_ty - 3))
          << l_j << "," << l_i;
}

TEST(GeometryCorrector, MapsAreClampedOnePixelInsideTheRawArea) {
  // The output spans raw x from -10 to 53 and y from -6 to 41 of a 40 x 30 raw area.
  const uint16_t l_raw[4] = {0, 0, 40, 30}, l_out[4] = {0, 0, 64, 48};
  Built l_b(Translation(-10, -6, 40, 30), l_raw, l_out);
  const GeometryCorrector& l_c = *l_b.m_c;
  for (int l_i = 0; l_i < 48; ++l_i)
    for (int l_j = 0; l_j < 64; ++l_j) {
      const float l_x = l_b.full(l_c.m_xMap, l_c.m_fullStep, l_j, l_i);
      const float l_y = l_b.full(l_c.m_yMap, l_c.m_fullStep, l_j, l_i);
      const int l_rx = l_j - 10, l_ry = l_i - 6;
      // For width 40 the map stays within 1 to 38. Column 10 gives raw 0 and becomes 1, column 48
      // gives 38 and is kept, column 49 gives 39 and becomes 38.
      EXPECT_EQ(l_x, l_rx < 1 ? 1.0f : (l_rx >= 39 ? 38.0f : (float)l_rx));
      EXPECT_EQ(l_y, l_ry < 1 ? 1.0f : (l_ry >= 29 ? 28.0f : (float)l_ry));
    }
}

TEST(GeometryCorrector, HalfAndQuarterMapsAgreeWithTheFullMap) {
  // Odd output sizes: the reduced maps drop the last column and row.
  const uint16_t l_raw[4] = {100, 200, 1800, 2600}, l_out[4] = {0, 0, 203, 151};
  Built l_b(geometry_test::ScannerLike(), l_raw, l_out);
  const GeometryCorrector& l_c = *l_b.m_c;
  // A step may exceed width times 4 bytes, because rows can be padded.
  EXPECT_GE(l_c.m_halfStep, 101 * 4);
  EXPECT_GE(l_c.m_quarterStep, 50 * 4);
  for (int l_i = 0; l_i < 75; ++l_i)
    for (int l_j = 0; l_j < 101; ++l_j) {
      // Half entry (j, i) is the full entry at (2j + 1, 2i + 1). The last one, (100, 74), takes
      // column 201 and row 149, so column 202 and row 150 go unused.
      ASSERT_EQ(l_b.full(l_c.m_halfXMap, l_c.m_halfStep, l_j, l_i),
                l_b.full(l_c.m_xMap, l_c.m_fullStep, 2 * l_j + 1, 2 * l_i + 1));
      ASSERT_EQ(l_b.full(l_c.m_halfYMap, l_c.m_halfStep, l_j, l_i),
                l_b.full(l_c.m_yMap, l_c.m_fullStep, 2 * l_j + 1, 2 * l_i + 1));
    }
  for (int l_i = 0; l_i < 37; ++l_i)
    for (int l_j = 0; l_j < 50; ++l_j) {
      // Quarter entries take every fourth point starting at 3. Entry (49, 36) reads column 199 and
      // row 147, leaving out the last three columns and rows.
      ASSERT_EQ(l_b.full(l_c.m_quarterXMap, l_c.m_quarterStep, l_j, l_i),
                l_b.full(l_c.m_xMap, l_c.m_fullStep, 4 * l_j + 3, 4 * l_i + 3));
      ASSERT_EQ(l_b.full(l_c.m_quarterYMap, l_c.m_quarterStep, l_j, l_i),
                l_b.full(l_c.m_yMap, l_c.m_fullStep, 4 * l_j + 3, 4 * l_i + 3));
    }
  // The full map holds the model's points relative to the raw area, centre at the exact half.
  GeometryModel l_folded;
  const GeometryModel l_m = geometry_test::ScannerLike();
  // ProjectPoint does not apply offsetX and offsetY itself, so the offsets 3 and -2 must be folded
  // into the homography first.
  GeometryLib_FoldOffsets(&l_m, &l_folded);
  for (int l_i : {0, 77, 150})
    for (int l_j : {0, 101, 202}) {
      double l_x, l_y;
      GeometryLib_ProjectPoint(l_j, l_i, 1000.0, 1500.0, &l_folded, &l_x, &l_y);
      auto l_clamp = [](double i_v, double i_size) {
        return i_v < 1 ? 1.0 : (i_v >= i_size - 1 ? i_size - 2 : i_v);
      };
      // Subtracting 100 and 200, the raw area's origin, comes before the clamp, and rounding to
      // float comes last. Another order could change the value and break the exact comparison.
      EXPECT_EQ(l_b.full(l_c.m_xMap, l_c.m_fullStep, l_j, l_i), (float)l_clamp(l_x - 100, 1800));
      EXPECT_EQ(l_b.full(l_c.m_yMap, l_c.m_fullStep, l_j, l_i), (float)l_clamp(l_y - 200, 2600));
    }

  // Reduced corrections sample the same raw points as the full one at those pixels.
  const Frame l_in = RandomFrame(1800, 2600, 8);
  Frame l_full(203, 151), l_half(101, 75), l_quarter(50, 37);
  BDS_Image l_f = l_full.m_img, l_h = l_half.m_img, l_q = l_quarter.m_img;
  ASSERT_EQ(GeometryLib_CorrectImage(&l_b.m_c, &l_in.m_img, 1, &l_f), 0);
  ASSERT_EQ(GeometryLib_CorrectImage(&l_b.m_c, &l_in.m_img, 2, &l_h), 0);
  ASSERT_EQ(GeometryLib_CorrectImage(&l_b.m_c, &l_in.m_img, 4, &l_q), 0);
  for (unsigned l_i = 0; l_i < 75; ++l_i)
    for (unsigned l_j = 0; l_j < 101; ++l_j)
      ASSERT_EQ(l_half.at(l_j, l_i), l_full.at(2 * l_j + 1, 2 * l_i + 1));
  for (unsigned l_i = 0; l_i < 37; ++l_i)
    for (unsigned l_j = 0; l_j < 50; ++l_j)
      ASSERT_EQ(l_quarter.at(l_j, l_i), l_full.at(4 * l_j + 3, 4 * l_i + 3));
}

TEST(GeometryCorrector, OtherFactorsRemapAtHalfThenResize) {
  const uint16_t l_raw[4] = {0, 0, 2000, 3000}, l_out[4] = {0, 0, 1600, 1500};
  Built l_b(geometry_test::ScannerLike(), l_raw, l_out);
  const Frame l_in = RandomFrame(2000, 3000, 12);
  Frame l_dst(1600, 1500, 0);
  BDS_Image l_o = l_dst.m_img;
  ASSERT_EQ(GeometryLib_CorrectImage(&l_b.m_c, &l_in.m_img, 3, &l_o), 0);
  // Sizes are truncated: 1600 / 3 gives 533, 1500 / 3 gives 500.
  EXPECT_EQ(l_o.m_width, 533u);
  EXPECT_EQ(l_o.m_height, 500u);
  // The same two steps through the primitives.
  Frame l_half(800, 750);
  BDS_Image l_h = l_half.m_img;
  ASSERT_EQ(GeometryLib_CorrectImage(&l_b.m_c, &l_in.m_img, 2, &l_h), 0);
  std::vector<unsigned char> l_expect(533 * 500);
  // The half-size image has already been reduced by 2, so factor 3 leaves a scale of 2 / 3, and
  // 800 columns become 533.
  ASSERT_EQ(ippiResize_8u_C1R(l_half.m_px.data(), IppiSize{800, 750}, 800, IppiRect{0, 0, 800, 750},
                              l_expect.data(), 533, IppiSize{533, 500}, 2.0 / 3.0, 2.0 / 3.0,
                              IPPI_INTER_CUBIC),
            ippStsNoErr);
  // The result is packed at 533 bytes a row, not at the 1600 of the buffer, so it fills the first
  // 266500 bytes of m_px.
  EXPECT_TRUE(std::equal(l_expect.begin(), l_expect.end(), l_dst.m_px.begin()));
}

// The read spans hold every raw pixel a reduced correction reads: pixels outside them may be
// anything, the corrected image stays the same. Factor 1 reads the whole frame (no spans).
TEST(GeometryReadSpans, PixelsOutsideThemAreNeverRead) {
  const uint16_t l_raw[4] = {0, 0, 2000, 3000}, l_out[4] = {0, 0, 1600, 1500};
  Built l_b(geometry_test::ScannerLike(), l_raw, l_out);
  EXPECT_EQ(GeometryLib_ReadSpans(&l_b.m_c, 1), nullptr);
  EXPECT_EQ(GeometryLib_ReadSpans(&l_b.m_c, 0), nullptr);
  const Frame l_clean = RandomFrame(2000, 3000, 3);
  // Factors 2 and 4 have maps of their own, while 3 also goes through the resize, so both routes
  // are held to the spans.
  for (unsigned l_factor : {2u, 3u, 4u, 8u}) {
    const int32_t* l_spans = GeometryLib_ReadSpans(&l_b.m_c, l_factor);
    ASSERT_NE(l_spans, nullptr);
    Frame l_noisy = l_clean;
    // The copied header still points at l_clean's pixels. Without this line both corrections would
    // read the same image and the test could not fail.
    l_noisy.m_img.m_imageData = l_noisy.m_px.data();
    size_t l_outside = 0;
    for (int l_y = 0; l_y < 3000; ++l_y)
      for (int l_x = 0; l_x < 2000; ++l_x)
        if (l_x < l_spans[2 * l_y] || l_x >= l_spans[2 * l_y + 1]) {
          // XOR with a nonzero value changes every pixel it touches, whatever the random value
          // was.
          l_noisy.m_px[(size_t)l_y * 2000 + l_x] ^= 0x5A;
          ++l_outside;
        }
    // If no pixel lay outside the spans, the two inputs would be identical and the comparison
    // below would prove nothing.
    EXPECT_GT(l_outside, 0u) << l_factor;
    Frame l_a(1600 / l_factor, 1500 / l_factor), l_n(1600 / l_factor, 1500 / l_factor);
    ASSERT_EQ(GeometryLib_CorrectImage(&l_b.m_c, &l_clean.m_img, l_factor, &l_a.m_img), 0);
    ASSERT_EQ(GeometryLib_CorrectImage(&l_b.m_c, &l_noisy.m_img, l_factor, &l_n.m_img), 0);
    EXPECT_EQ(l_a.m_px, l_n.m_px) << "factor " << l_factor;
  }
}
