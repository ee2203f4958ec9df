/*
 * Runs images through Deconvolution_Apply and compares the results with hand-worked values, with
 * the source or with a second run. The flat-field output type is shared state that outlives a test
 * and decides which pixel values take part, so tests whose expected values depend on it call
 * setOutputType first. The copy, refusal and in-place tests run under whichever type is current.
 * Images come from formulas or fixed seeds, so a failure repeats.
 */
#include "Deconvolution.h"
#include "deconvolution_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

namespace {

Bytes filtered(const Bytes& i_src, int i_w, int i_h) {
  // The 0xEE fill makes a pixel that the filter leaves unwritten show up as a mismatch.
  Bytes l_dst(i_src.size(), 0xEE);
  EXPECT_EQ(DECONV_OK, Deconvolution_Apply(i_src.data(), l_dst.data(), i_w, i_h));
  return l_dst;
}

TEST(Deconvolution, UniformImagesAreUnchanged) {
  for (int l_type : {GU_OUTPUT_STRETCH, GU_OUTPUT_NONE})
    for (int l_level : {0, 5, 100, 240, 255}) {
      ASSERT_EQ(0, setOutputType(l_type));
      // A deviation of 0 takes the smoothing branch, where v * total / total is v again; a border
      // mean is 4v >> 2 = v.
      const Bytes l_img(37 * 23, static_cast<unsigned char>(l_level));
      EXPECT_EQ(l_img, filtered(l_img, 37, 23)) << "type " << l_type << " level " << l_level;
    }
}

TEST(Deconvolution, IsolatedBrightPixelIsSharpened) {
  // Standard deviation about 19.6: (8192 + 20892 * 200 - 4508 * 100) / 16384 = 228.
  ASSERT_EQ(0, setOutputType(GU_OUTPUT_NONE));
  Bytes l_img(11 * 11, 100);
  // One pixel 100 above the rest gives variance 10000 / 25 - 4 * 4 = 384, over the flat limit of
  // 36; the neighbour's window holds the same values, so both are sharpened.
  l_img[5 * 11 + 5] = 200;
  const Bytes l_out = filtered(l_img, 11, 11);
  EXPECT_EQ(228, l_out[5 * 11 + 5]);
  // Its neighbours see it through the kernel's negative weights: (8192 + 16384 * 100 - 396 * 100) / 16384.
  EXPECT_EQ((8192 + 16384 * 100 - 396 * 100) / 16384, l_out[5 * 11 + 6]);
}

TEST(Deconvolution, ValuesOutsideTheWindowKeepTheirValueWithAnOutputCurve) {
  // Texture around the tested pixel so that it would be sharpened if it took part.
  std::mt19937 l_rng(9);
  Bytes l_img(15 * 15);
  for (auto& l_v : l_img) l_v = static_cast<unsigned char>(20 + l_rng() % 200);
  struct Case {
    int m_type, m_value;
    bool m_kept;
  };
  for (const Case l_c : {Case{GU_OUTPUT_STRETCH, 5, true}, Case{GU_OUTPUT_STRETCH, 250, true},
                         Case{GU_OUTPUT_TONE_CURVE, 9, true}, Case{GU_OUTPUT_TONE_CURVE, 241, true},
                         Case{GU_OUTPUT_NONE, 5, false}, Case{GU_OUTPUT_NONE, 250, false}}) {
    ASSERT_EQ(0, setOutputType(l_c.m_type));
    l_img[7 * 15 + 7] = static_cast<unsigned char>(l_c.m_value);
    const int l_out = filtered(l_img, 15, 15)[7 * 15 + 7];
    // Cases that take part need a result other than the value: in a surround of 120 throughout, 5
    // would sum below zero and clamp to 0, and 250 would give 286 and clamp to 255.
    EXPECT_EQ(l_c.m_kept, l_out == l_c.m_value)
        << "type " << l_c.m_type << " value " << l_c.m_value << " -> " << l_out;
  }
}

TEST(Deconvolution, BordersAreMeansOfFourSourcePixels) {
  // 5 x 5 ramp v = 10 y + x: a linear image, which the sharpening kernel keeps inside.
  ASSERT_EQ(0, setOutputType(GU_OUTPUT_NONE));
  Bytes l_img(25);
  for (int l_y = 0; l_y < 5; ++l_y)
    for (int l_x = 0; l_x < 5; ++l_x)
      l_img[l_y * 5 + l_x] = static_cast<unsigned char>(10 * l_y + l_x);
  const Bytes l_out = filtered(l_img, 5, 5);
  struct Case {
    int m_y, m_x, m_expected;
    const char* m_why;
  };
  // The two ends differ: above row 0 comes row 1, while the last row repeats itself. Repeating at
  // the top would give (0 + 0 + 10 + 1) >> 2 = 2 instead of 5 at the first pixel.
  const Case l_cases[] = {
      {0, 0, (0 + 10 + 10 + 1) >> 2, "row 1 stands in above row 0"},
      {0, 1, (1 + 11 + 11 + 2) >> 2, "column 1 takes column 2"},
      {4, 4, (44 + 34 + 44 + 43) >> 2, "last row stands in below itself"},
      {2, 3, (23 + 13 + 33 + 22) >> 2, "column w-2 takes column w-3"},
      {2, 1, (21 + 11 + 31 + 22) >> 2, "left columns take their inner neighbour"},
      {0, 2, (2 + 1 + 3 + 12) >> 2, "top rows take the pixel below"},
      {1, 2, (12 + 11 + 13 + 22) >> 2, "second row takes the pixel below"},
      {4, 2, (42 + 41 + 43 + 32) >> 2, "bottom rows take the pixel above"},
      {3, 2, (32 + 31 + 33 + 22) >> 2, "row h-2 takes the pixel above"},
      {2, 2, 22, "a linear ramp passes the kernel unchanged"},
  };
  for (const Case& l_c : l_cases)
    EXPECT_EQ(l_c.m_expected, l_out[l_c.m_y * 5 + l_c.m_x]) << l_c.m_why;
}

TEST(Deconvolution, ImagesUnderFiveRowsOrColumnsAreCopied) {
  std::mt19937 l_rng(1);
  struct Size {
    int m_w, m_h;
  };
  // 4 x 40 and 40 x 4 each miss the five-pixel minimum in one direction only, so either dimension
  // alone must lead to the copy.
  for (const Size l_s : {Size{1, 1}, Size{4, 40}, Size{40, 4}, Size{4, 4}, Size{1, 9}}) {
    Bytes l_img(size_t(l_s.m_w) * l_s.m_h);
    for (auto& l_v : l_img) l_v = static_cast<unsigned char>(l_rng());
    EXPECT_EQ(l_img, filtered(l_img, l_s.m_w, l_s.m_h)) << l_s.m_w << "x" << l_s.m_h;
  }
}

TEST(Deconvolution, RefusalsAreReportedAndLeaveTheDestination) {
  unsigned char l_src[64] = {}, l_dst[64];
  struct Case {
    const unsigned char* m_src;
    unsigned char* m_dst;
    int m_w, m_h, m_rc;
    const char* m_why;
  };
  const Case l_cases[] = {
      {nullptr, l_dst, 8, 8, DECONV_ERR_ARGUMENT, "no source"},
      {l_src, nullptr, 8, 8, DECONV_ERR_ARGUMENT, "no destination"},
      {l_src, l_dst, 0, 8, DECONV_ERR_ARGUMENT, "no width"},
      {l_src, l_dst, 8, -1, DECONV_ERR_ARGUMENT, "negative height"},
      // Working buffers that cannot be had: an error, no filtering on a null buffer.
      {l_src, l_dst, INT_MAX, INT_MAX, DECONV_ERR_MEMORY, "buffers out of reach"},
  };
  // The INT_MAX case claims far more pixels than the 64-byte arrays hold, so memory has to be
  // refused before pixels are read or written.
  for (const Case& l_c : l_cases) {
    std::fill(std::begin(l_dst), std::end(l_dst), 0xEE);
    EXPECT_EQ(l_c.m_rc, Deconvolution_Apply(l_c.m_src, l_c.m_dst, l_c.m_w, l_c.m_h)) << l_c.m_why;
    EXPECT_EQ(0xEE, l_dst[0]) << l_c.m_why;
  }
  EXPECT_STREQ("Deconvolution library v1.5", Deconvolution_GetVersion());
}

}  // namespace

// Filtering in place gives what filtering into another buffer gives, for the smallest sizes the
// window fits and a larger image with flat and textured parts.
TEST(DeconvolutionInPlace, SameAsIntoAnotherBuffer) {
  for (const auto& l_size : std::vector<std::pair<int, int>>{{5, 5}, {6, 9}, {7, 5}, {97, 61}}) {
    std::vector<unsigned char> l_src(size_t(l_size.first) * l_size.second);
    // Every third run of seven pixels is 120; the others take bits 24 to 31 of the index times a
    // constant, textured yet repeatable.
    for (size_t l_i = 0; l_i < l_src.size(); ++l_i)
      l_src[l_i] = static_cast<unsigned char>((l_i / 7) % 3 == 0 ? 120 : (l_i * 2654435761u) >> 24);
    std::vector<unsigned char> l_apart(l_src.size()), l_inPlace = l_src;
    ASSERT_EQ(Deconvolution_Apply(l_src.data(), l_apart.data(), l_size.first, l_size.second),
              DECONV_OK);
    // A window reaches two rows up, so a row written back too early would feed filtered pixels
    // into the rows below it.
    ASSERT_EQ(Deconvolution_Apply(l_inPlace.data(), l_inPlace.data(), l_size.first, l_size.second),
              DECONV_OK);
    EXPECT_EQ(l_inPlace, l_apart) << l_size.first << " x " << l_size.second;
  }
}
