// The library's functions beside the correction: the statistics windows, the two halves of the
// correction alone, the halving Gaussian and the isolated-pixel pair.
#include "uniformity_fixture.h"

#include <cstdlib>

namespace {

constexpr int k_w = 40, k_h = 40;
// The bounds reset() sets, in the order white upper, white lower, black upper, black lower. A
// refused SetWindowBounds must leave them in force.
constexpr int k_defaults[4] = {250, 150, 50, 5};

// Each case sets bounds, reads them back and computes with white 200 and black 20. A level outside
// its window feeds no statistic: with no white pixel the computation is refused, with no black
// pixel the black mean is 0. In that last case the gain is 200 x 4096 / 180 = 4551 and the offset
// 0 - 4551 x 20 = -91020, so a pixel of 20 comes out as 0.
TEST_F(Uniformity, WindowBoundsDecideTheLevelsOfTheNextComputation) {
  int l_b[4] = {};
  ASSERT_EQ(GlobalUniformity_GetWindowBounds(&l_b[0], &l_b[1], &l_b[2], &l_b[3]), GU_OK);
  EXPECT_EQ(l_b[0], 250);
  EXPECT_EQ(l_b[1], 150);
  EXPECT_EQ(l_b[2], 50);
  EXPECT_EQ(l_b[3], 5);
  struct Case {
    const char* m_name;
    int m_bounds[4];
    int m_set, m_compute;
    int m_corrected;  // of a pixel at the black level 20, no output curve
  } const k_cases[] = {
      {"defaults", {250, 150, 50, 5}, GU_OK, GU_OK, 20},
      {"white 200 outside its window", {190, 150, 50, 5}, GU_OK, GU_ERR_WHITE_BELOW, -1},
      {"black 20 outside its window: black mean 0", {250, 150, 15, 5}, GU_OK, GU_OK, 0},
      {"upper bound 0 counts as 255", {0, 150, 50, 5}, GU_OK, GU_OK, 20},
      {"a bound above 255", {256, 150, 50, 5}, GU_ERR_ARGUMENT, GU_OK, 20},
      {"a negative bound", {250, 150, 50, -1}, GU_ERR_ARGUMENT, GU_OK, 20},
  };
  for (const auto& k : k_cases) {
    SCOPED_TRACE(k.m_name);
    // A computation is refused while tables are held, so those of the previous case must be
    // released first.
    reset();
    EXPECT_EQ(GlobalUniformity_SetWindowBounds(k.m_bounds[0], k.m_bounds[1], k.m_bounds[2],
                                               k.m_bounds[3]),
              k.m_set);
    ASSERT_EQ(GlobalUniformity_GetWindowBounds(&l_b[0], &l_b[1], &l_b[2], &l_b[3]), GU_OK);
    // An accepted 0 is read back as 0: it counts as 255 in the computation, not in the stored
    // bound.
    const int* l_expected = k.m_set == GU_OK ? k.m_bounds : k_defaults;
    for (int l_i = 0; l_i < 4; ++l_i) EXPECT_EQ(l_b[l_i], l_expected[l_i]);
    ASSERT_EQ(computeIdentity(k_w, k_h, GU_OUTPUT_NONE), k.m_compute);
    if (k.m_compute != GU_OK) continue;
    Bytes l_frame(k_w * k_h, 20);
    EXPECT_EQ(correct(l_frame, k_w, k_h)[k_w * 20 + 20], k.m_corrected);
  }
  EXPECT_EQ(GlobalUniformity_GetWindowBounds(nullptr, &l_b[1], &l_b[2], &l_b[3]), GU_ERR_ARGUMENT);
}

// White 200; black 20 but for the first offset block, whose even columns are i_even and odd
// columns i_odd (rows 0 to 4), so that its odd columns get the offset i_even - i_odd.
int computeWithOffset(int i_even, int i_odd, int i_type) {
  // The black image is built anew for each call, since a mode 0 computation smooths it in place.
  Bytes l_white(k_w * k_h, 200), l_black(k_w * k_h, 20);
  for (int l_y = 0; l_y < 5; ++l_y)
    for (int l_x = 0; l_x < 5; ++l_x)
      l_black[size_t(l_y) * k_w + l_x] = (unsigned char)(l_x % 2 ? i_odd : i_even);
  return GlobalUniformity_Compute(l_white.data(), l_black.data(), k_w, k_h, i_type);
}

// The whole correction adds the column offset first, to values below 50 only, and applies the gain
// to the sum. With black 23 in column 1 and offset -3, a 45 gives 45 - 3 = 42 by the offset alone,
// (45 x 4165 - 13875) >> 12 = 42 by the gain alone, and (42 x 4165 - 13875) >> 12 = 39 by both in
// turn.
TEST_F(Uniformity, EachHalfOfTheCorrectionAlone) {
  // The missing tables are reported ahead of the null pointers.
  EXPECT_EQ(GlobalUniformity_ApplyBlackOffsets(nullptr, nullptr, k_w, k_h), GU_ERR_STATE);
  Bytes l_src(k_w * k_h, 128), l_dst(k_w * k_h);
  EXPECT_EQ(GlobalUniformity_ApplyGainOffset(l_src.data(), l_dst.data(), k_w, k_h), GU_ERR_STATE);
  struct Case {
    const char* m_name;
    int m_even, m_odd, m_type;
    int m_x, m_value;
    int m_offsetsOnly, m_gainOnly, m_whole;
  } const k_cases[] = {
      {"offset +3 below the threshold", 23, 20, GU_OUTPUT_NONE, 1, 40, 43, 40, 43},
      {"offset +3 at 49", 23, 20, GU_OUTPUT_NONE, 1, 49, 52, 49, 52},
      {"no offset at the threshold", 23, 20, GU_OUTPUT_NONE, 1, 50, 50, 50, 50},
      // Black 23 there: gain 180 x 4096 / 177 = 4165, offset 20 x 4096 - 4165 x 23 = -13875.
      {"even column: no offset", 23, 20, GU_OUTPUT_NONE, 0, 40, 40, 37, 37},
      {"offset -3 clamped at 0", 20, 23, GU_OUTPUT_NONE, 1, 1, 0, 0, 0},
      {"offset -3, then the gain", 20, 23, GU_OUTPUT_NONE, 1, 45, 42, 42, 39},
      {"no output curve for the gain alone", 20, 20, GU_OUTPUT_STRETCH, 20, 125, 125, 125, 127},
  };
  for (const auto& k : k_cases) {
    SCOPED_TRACE(k.m_name);
    reset();
    ASSERT_EQ(computeWithOffset(k.m_even, k.m_odd, k.m_type), GU_OK);
    Bytes l_frame(k_w * k_h, 128);
    // The bare column index addresses row 0, inside the block that carries the offset.
    l_frame[k.m_x] = (unsigned char)k.m_value;
    Bytes l_out(l_frame.size(), 0xEE);
    ASSERT_EQ(GlobalUniformity_ApplyBlackOffsets(l_frame.data(), l_out.data(), k_w, k_h), GU_OK);
    EXPECT_EQ(l_out[k.m_x], k.m_offsetsOnly);
    EXPECT_EQ(l_out[k_w * 20 + 20], 128);
    // The gain half reads the original frame again, not the offset result in l_out, so its value
    // shows the gain without the column offset.
    ASSERT_EQ(GlobalUniformity_ApplyGainOffset(l_frame.data(), l_out.data(), k_w, k_h), GU_OK);
    EXPECT_EQ(l_out[k.m_x], k.m_gainOnly);
    EXPECT_EQ(correct(l_frame, k_w, k_h)[k.m_x], k.m_whole);
  }
  // The 40 x 40 tables of the last case are still held here, so another width or height is a size
  // error and not a state error.
  EXPECT_EQ(GlobalUniformity_ApplyBlackOffsets(l_src.data(), l_dst.data(), k_w + 1, k_h),
            GU_ERR_SIZE);
  EXPECT_EQ(GlobalUniformity_ApplyGainOffset(l_src.data(), l_dst.data(), k_w, k_h - 1),
            GU_ERR_SIZE);
  EXPECT_EQ(GlobalUniformity_ApplyGainOffset(l_src.data(), nullptr, k_w, k_h), GU_ERR_ARGUMENT);
}

// A uniform image must stay uniform up to its borders, even at 2 x 2. The ramp shows where each
// output column is centred: output l_x takes source column 2 x l_x, hence 10 x 2 x l_x = 20 x l_x.
// The widest ramp ends at 10 x 24 = 240, which still fits a byte.
TEST(UniformityGaussianHalve, HalvesUniformAndLinearImages) {
  struct Case {
    int m_w, m_h;
    bool m_ramp;  // 10 x column, else a uniform 77
  } const k_cases[] = {{10, 8, false}, {7, 5, false}, {2, 2, false}, {24, 9, true}, {25, 6, true}};
  for (const auto& k : k_cases) {
    SCOPED_TRACE(testing::Message() << k.m_w << "x" << k.m_h << (k.m_ramp ? " ramp" : ""));
    Bytes l_src(size_t(k.m_w) * k.m_h);
    for (int l_y = 0; l_y < k.m_h; ++l_y)
      for (int l_x = 0; l_x < k.m_w; ++l_x)
        l_src[size_t(l_y) * k.m_w + l_x] = (unsigned char)(k.m_ramp ? 10 * l_x : 77);
    // Both sides round down: 7 x 5 gives 3 x 2.
    const int l_ow = k.m_w / 2, l_oh = k.m_h / 2;
    Bytes l_out(size_t(l_ow) * l_oh + 1, 0xEE);
    ASSERT_EQ(GlobalUniformity_GaussianHalve(l_src.data(), k.m_w, k.m_h, l_out.data()), GU_OK);
    EXPECT_EQ(l_out.back(), 0xEE) << "written past the halved image";
    for (int l_y = 0; l_y < l_oh; ++l_y)
      for (int l_x = 0; l_x < l_ow; ++l_x) {
        // A symmetric kernel keeps a linear ramp where the window lies inside the image.
        if (k.m_ramp && (2 * l_x < 2 || 2 * l_x + 2 >= k.m_w)) continue;
        // At width 24 the ramp is compared in output columns 1 to 10, at width 25 in columns 1 to
        // 11.
        EXPECT_EQ(l_out[size_t(l_y) * l_ow + l_x], k.m_ramp ? 20 * l_x : 77) << l_x << "," << l_y;
      }
  }
  Bytes l_one(1), l_out(1);
  // A 1 x 1 image would halve to one without pixels.
  EXPECT_EQ(GlobalUniformity_GaussianHalve(l_one.data(), 1, 1, l_out.data()), GU_ERR_ARGUMENT);
  EXPECT_EQ(GlobalUniformity_GaussianHalve(nullptr, 4, 4, l_out.data()), GU_ERR_ARGUMENT);
}

// A pixel is listed by its index, y x 10 + x, so (7, 2) is 27. It must differ from its neighbours
// by more than the threshold: 120 against 100 exceeds 10, 110 does not. Two equal spikes side by
// side hide each other. The 100 pixels allow 100 / 50 = 2 entries, so two spikes pass and three
// are refused.
TEST(UniformityIsolatedPixels, ListedThenReplacedByTheirNeighboursMean) {
  struct Spike {
    int m_x, m_y, m_value;
  };
  struct Case {
    const char* m_name;
    std::vector<Spike> m_spikes;  // on a 10 x 10 image of 100
    int m_threshold;
    int m_result;
    std::vector<int> m_listed;
  } const k_cases[] = {
      {"one spike", {{5, 5, 120}}, 10, GU_OK, {55}},
      {"not more than the threshold", {{5, 5, 110}}, 10, GU_OK, {}},
      {"on the border", {{0, 5, 200}, {5, 9, 200}}, 10, GU_OK, {}},
      {"two side by side", {{4, 4, 150}, {5, 4, 150}}, 10, GU_OK, {}},
      {"two apart, raster order", {{7, 2, 130}, {2, 6, 160}}, 20, GU_OK, {27, 62}},
      {"more than width x height / 50",
       {{2, 2, 200}, {5, 5, 200}, {7, 7, 200}},
       10,
       GU_ERR_TOO_MANY,
       {}},
      {"threshold 4", {{5, 5, 200}}, 4, GU_ERR_ARGUMENT, {}},
      {"threshold 51", {{5, 5, 200}}, 51, GU_ERR_ARGUMENT, {}},
  };
  for (const auto& k : k_cases) {
    SCOPED_TRACE(k.m_name);
    Bytes l_img(100, 100);
    for (const Spike& l_s : k.m_spikes)
      l_img[size_t(l_s.m_y) * 10 + l_s.m_x] = (unsigned char)l_s.m_value;
    int* l_list = reinterpret_cast<int*>(&l_img);  // must be replaced by the call
    int l_count = -1;
    ASSERT_EQ(
        GlobalUniformity_FindIsolatedPixels(l_img.data(), 10, 10, k.m_threshold, &l_list, &l_count),
        k.m_result);
    // After a refusal l_list may still point at l_img, which is no malloc block, so it is neither
    // read nor freed.
    if (k.m_result != GU_OK) continue;
    ASSERT_EQ(std::vector<int>(l_list, l_list + l_count), k.m_listed);
    // An empty result is a null list with count 0, and the replacement below must accept that
    // pair.
    EXPECT_EQ(l_list == nullptr, l_count == 0);
    ASSERT_EQ(GlobalUniformity_ReplaceIsolatedPixels(l_img.data(), 10, 10, l_list, l_count), GU_OK);
    // The list belongs to the caller, who releases it with free(), which also takes null.
    free(l_list);
    for (int l_i : k.m_listed) EXPECT_EQ(l_img[l_i], 100);
  }
  // In list order, in place: the second pixel sees the first one's new value.
  Bytes l_img(100, 100);
  l_img[55] = l_img[56] = 200;
  // The order shows in the result: 55 is averaged while 56 is still 200, giving 500 / 4 = 125, and
  // 56 then sees that 125, giving 425 / 4 = 106 in whole numbers.
  const int l_pair[2] = {55, 56};
  ASSERT_EQ(GlobalUniformity_ReplaceIsolatedPixels(l_img.data(), 10, 10, l_pair, 2), GU_OK);
  EXPECT_EQ(l_img[55], (100 + 200 + 100 + 100) / 4);
  EXPECT_EQ(l_img[56], (125 + 100 + 100 + 100) / 4);
  // A list naming a pixel off the inner area changes nothing.
  for (int l_bad : {9, 90, -1, 100, 40}) {
    Bytes l_same(100, 7);
    // Index 9 is the last column of row 0, 90 and 40 are column 0 of rows 9 and 4, and -1 and 100
    // lie outside the 100 pixels.
    const int l_list[2] = {55, l_bad};
    EXPECT_EQ(GlobalUniformity_ReplaceIsolatedPixels(l_same.data(), 10, 10, l_list, 2),
              GU_ERR_ARGUMENT)
        << l_bad;
    EXPECT_EQ(l_same, Bytes(100, 7));
  }
}

}  // namespace
