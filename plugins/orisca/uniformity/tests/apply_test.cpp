/*
 * Tests GlobalUniformity_Apply on small frames against states made by real computations. A table
 * of cases drives the first test: each one prepares a state, sets a single pixel in a uniform
 * frame, applies the correction and checks the return code and that pixel's output. Refused calls
 * must leave the destination as it was. The second test compares correction in place with
 * correction into a separate buffer.
 */
#include "uniformity_fixture.h"

namespace {

// At this size the statistics cover rows and columns 10 to 29, well away from the patch that
// Setup::Offset puts in the corner.
constexpr int k_w = 40, k_h = 40;

enum class Setup {
  None,       // nothing computed
  Identity0,  // gain 4096, offset 0, output stretch
  Identity1,  // ... no output curve
  Identity2,  // ... tone curve
  Equal,      // white image equal to the black image
  Offset,     // column offset +3 at (1, 0), identity gain there
};

// Returns the result of the computation, 0 when the state is ready. The final -100 is reached for
// a value outside the enum and fails the caller's check.
int prepare(Setup i_setup) {
  switch (i_setup) {
    case Setup::None: return 0;
    case Setup::Identity0: return Uniformity::computeIdentityFor(GU_OUTPUT_STRETCH);
    case Setup::Identity1: return Uniformity::computeIdentityFor(GU_OUTPUT_NONE);
    case Setup::Identity2: return Uniformity::computeIdentityFor(GU_OUTPUT_TONE_CURVE);
    // With the default bounds, 100 lies outside both statistics windows, so both maxima are 0 and
    // the white-below-black check passes. Every pixel then has black equal to white and gets gain
    // 1 with offset 0, which outputs 0.
    case Setup::Equal: {
      Bytes l_img(k_w * k_h, 100), l_black(k_w * k_h, 100);
      return GlobalUniformity_Compute(l_img.data(), l_black.data(), k_w, k_h, GU_OUTPUT_NONE);
    }
    case Setup::Offset: {
      // First offset block (rows 0..4, columns 0..4): even columns 23, odd columns 20, so its
      // odd columns get 23 - 20 = +3. Row 0 is never smoothed, and the black level 20 of
      // (1, 0) is the black mean, so the gain there is the identity. (A darker patch would
      // lower the smoothed black level, and so the black mean, by one.)
      Bytes l_white(k_w * k_h, 200), l_black(k_w * k_h, 20);
      // Raising the even columns alone gives sums of 15 * 23 and 10 * 20 in the first block. The
      // next block starts at column 4 and includes that raised column: its even mean is 315 / 15 =
      // 21, so columns 5 and 7 get +1.
      for (int l_y = 0; l_y < 5; ++l_y)
        for (int l_x = 0; l_x < 5; l_x += 2) l_black[size_t(l_y) * k_w + l_x] = 23;
      return GlobalUniformity_Compute(l_white.data(), l_black.data(), k_w, k_h, GU_OUTPUT_NONE);
    }
  }
  return -100;
}

struct ApplyCase {
  const char* m_name;
  Setup m_setup;
  int m_value;  // source pixel at (m_x, m_y); the rest of the frame is 128
  // For a step above 1 both coordinates must be multiples of it, or the pixel is not the one
  // sampled.
  int m_x, m_y;
  int m_step = 1;
  int m_width = k_w, m_height = k_h;
  bool m_nullSrc = false, m_nullDst = false;
  int m_rc = GU_OK;
  // No byte equals -1, so an accepted case that leaves this out fails instead of passing
  // unnoticed.
  int m_out = -1;  // expected destination pixel at (m_x / step, m_y / step)
};

// Some expected values depend on truncation. The tone curve gives 84.44 for 100, hence 84, and
// lands a hair under 240 for 200 and under 255 for 255, hence 239 and 254. The values 49 and 60
// lie on either side of the offset threshold of 50.
const ApplyCase k_cases[] = {
    {"before any computation", Setup::None, 50, 10, 10, 1, k_w, k_h, false, false, GU_ERR_STATE},
    {"null source", Setup::Identity1, 50, 10, 10, 1, k_w, k_h, true, false, GU_ERR_ARGUMENT},
    {"null destination", Setup::Identity1, 50, 10, 10, 1, k_w, k_h, false, true, GU_ERR_ARGUMENT},
    {"step 0", Setup::Identity1, 50, 10, 10, 0, k_w, k_h, false, false, GU_ERR_ARGUMENT},
    {"step 3", Setup::Identity1, 50, 10, 10, 3, k_w, k_h, false, false, GU_ERR_ARGUMENT},
    {"step 18", Setup::Identity1, 50, 10, 10, 18, k_w, k_h, false, false, GU_ERR_ARGUMENT},
    {"wider frame", Setup::Identity1, 50, 10, 10, 1, k_w + 1, k_h, false, false, GU_ERR_SIZE},
    {"shorter frame", Setup::Identity1, 50, 10, 10, 1, k_w, k_h - 1, false, false, GU_ERR_SIZE},
    {"identity keeps 17", Setup::Identity1, 17, 10, 10, 1, k_w, k_h, false, false, GU_OK, 17},
    {"identity keeps 255", Setup::Identity1, 255, 10, 10, 1, k_w, k_h, false, false, GU_OK, 255},
    {"step 2 takes even pixels", Setup::Identity1, 77, 12, 14, 2, k_w, k_h, false, false, GU_OK,
     77},
    {"step 16", Setup::Identity1, 91, 16, 16, 16, k_w, k_h, false, false, GU_OK, 91},
    {"equal images give 0", Setup::Equal, 200, 20, 20, 1, k_w, k_h, false, false, GU_OK, 0},
    {"equal images, dark pixel", Setup::Equal, 40, 20, 20, 1, k_w, k_h, false, false, GU_OK, 0},
    {"40 takes offset +3", Setup::Offset, 40, 1, 0, 1, k_w, k_h, false, false, GU_OK, 43},
    {"49 takes offset +3", Setup::Offset, 49, 1, 0, 1, k_w, k_h, false, false, GU_OK, 52},
    {"60 takes no offset", Setup::Offset, 60, 1, 0, 1, k_w, k_h, false, false, GU_OK, 60},
    {"even column has none", Setup::Offset, 40, 12, 20, 1, k_w, k_h, false, false, GU_OK, 40},
    {"stretch 9", Setup::Identity0, 9, 10, 10, 1, k_w, k_h, false, false, GU_OK, 0},
    {"stretch 10", Setup::Identity0, 10, 10, 10, 1, k_w, k_h, false, false, GU_OK, 0},
    {"stretch 125", Setup::Identity0, 125, 10, 10, 1, k_w, k_h, false, false, GU_OK, 127},
    {"stretch 240", Setup::Identity0, 240, 10, 10, 1, k_w, k_h, false, false, GU_OK, 255},
    {"stretch 241", Setup::Identity0, 241, 10, 10, 1, k_w, k_h, false, false, GU_OK, 255},
    {"tone 0", Setup::Identity2, 0, 10, 10, 1, k_w, k_h, false, false, GU_OK, 0},
    {"tone 100", Setup::Identity2, 100, 10, 10, 1, k_w, k_h, false, false, GU_OK, 84},
    {"tone 101", Setup::Identity2, 101, 10, 10, 1, k_w, k_h, false, false, GU_OK, 86},
    {"tone 200", Setup::Identity2, 200, 10, 10, 1, k_w, k_h, false, false, GU_OK, 239},
    {"tone 201", Setup::Identity2, 201, 10, 10, 1, k_w, k_h, false, false, GU_OK, 240},
    {"tone 255", Setup::Identity2, 255, 10, 10, 1, k_w, k_h, false, false, GU_OK, 254},
};

TEST_F(Uniformity, ApplyCases) {
  for (const ApplyCase& l_c : k_cases) {
    SCOPED_TRACE(l_c.m_name);
    // A computation is refused while an earlier one is still held, so each case has to start from
    // a cleared state.
    reset();
    ASSERT_EQ(0, prepare(l_c.m_setup));
    // One extra column's worth of pixels gives the wider frame a buffer of its full size. The
    // marked pixel is placed with a stride of k_w, the width used by every case that succeeds.
    Bytes l_src(size_t(k_w + 1) * k_h, 128);
    l_src[size_t(l_c.m_y) * k_w + l_c.m_x] = static_cast<unsigned char>(l_c.m_value);
    // The fill value 0xEE is 238, which no case expects as output, so it shows which bytes were
    // written.
    Bytes l_dst(l_src.size(), 0xEE);
    const int l_rc = GlobalUniformity_Apply(l_c.m_nullSrc ? nullptr : l_src.data(),
                                            l_c.m_nullDst ? nullptr : l_dst.data(), l_c.m_width,
                                            l_c.m_height, l_c.m_step);
    ASSERT_EQ(l_c.m_rc, l_rc);
    if (l_c.m_rc != GU_OK) {
      EXPECT_EQ(Bytes(l_dst.size(), 0xEE), l_dst) << "a refused frame is not touched";
      continue;
    }
    const int l_outW = k_w / l_c.m_step;
    // The output is packed at its reduced width. At step 16 it is 2 x 2, and source pixel (16, 16)
    // lands at (1, 1), index 3.
    EXPECT_EQ(l_c.m_out, l_dst[size_t(l_c.m_y / l_c.m_step) * l_outW + l_c.m_x / l_c.m_step]);
    // Only (width / step) x (height / step) pixels are written.
    const size_t l_written = size_t(l_outW) * (k_h / l_c.m_step);
    // The first byte past the output must keep the fill value, and the last byte inside must have
    // lost it. The extra room in the buffer keeps this index valid at step 1, where 1600 pixels
    // are written.
    EXPECT_EQ(0xEE, l_dst[l_written]);
    EXPECT_NE(0xEE, l_dst[l_written - 1]);
  }
}

TEST_F(Uniformity, ApplyInPlaceMatchesSeparateBuffers) {
  ASSERT_EQ(0, prepare(Setup::Offset));
  Bytes l_src(k_w * k_h);
  // Since 37 is odd, the products run through all 256 byte values, so pixels on both sides of the
  // offset threshold occur.
  for (size_t l_i = 0; l_i < l_src.size(); ++l_i) l_src[l_i] = static_cast<unsigned char>(l_i * 37);
  for (int l_step : {1, 2, 4}) {
    Bytes l_sep(l_src.size(), 0), l_inPlace = l_src;
    ASSERT_EQ(0, GlobalUniformity_Apply(l_src.data(), l_sep.data(), k_w, k_h, l_step));
    // The results can match only if no source pixel is overwritten before it has been read.
    ASSERT_EQ(0, GlobalUniformity_Apply(l_inPlace.data(), l_inPlace.data(), k_w, k_h, l_step));
    // Past the reduced output the buffers differ by design: one still holds source pixels and the
    // other zeros.
    const size_t l_n = size_t(k_w / l_step) * (k_h / l_step);
    EXPECT_TRUE(std::equal(l_sep.begin(), l_sep.begin() + l_n, l_inPlace.begin())) << l_step;
  }
}

}  // namespace
