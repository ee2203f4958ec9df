/*
 * Runs the calibration slot of the built library on rendered targets and inspects the block it
 * returns. Each table row sets up a scene, calls the slot through the loaded table and compares
 * the result code, the block's bytes and, where a model is stored, the raw position of the output
 * centre. Separate tests cover missing buffers and a chain in which the calibrated block feeds the
 * target measurement. The expected positions come from the same scene that drew the image.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "CalibrationParameters.h"
#include "GeometryLib.h"
#include "forgeon_library.h"
#include "target_render.h"

namespace {

using Bytes = std::vector<unsigned char>;

// One calibration outcome. The result and the presence of record 1 are separate fields because an
// error can still come with a stored model, as in much_too_high.
struct SlotCase {
  const char* m_what;
  unsigned m_outWidth, m_outHeight;
  double m_rawYAtZero;  // raw y of output column 0 (raw y = this + 1.85 u)
  bool m_blank;         // an image without the target
  bool m_noImage;
  int m_result;
  bool m_record1;
};

class CalibrationSlot : public ::testing::TestWithParam<SlotCase> {};

TEST_P(CalibrationSlot, ResultAndBlockByCalibrationOutcome) {
  const SlotCase& l_c = GetParam();
  forgeon_test::ForgeonLibrary l_lib;
  ASSERT_NE(l_lib.m_table, nullptr);
  forgeon_test::TargetScene l_scene;
  l_scene.m_outWidth = l_c.m_outWidth;
  l_scene.m_outHeight = l_c.m_outHeight;
  // Moves the target along raw y, which is how the rows bring the output area inside or outside
  // the raw image.
  l_scene.m_H[5] = l_c.m_rawYAtZero;
  Bytes l_raw = l_c.m_blank ? Bytes((size_t)l_scene.m_rawWidth * l_scene.m_rawHeight, 230)
                            : forgeon_test::Render(l_scene);
  BDS_Image l_image{};
  l_image.m_width = (uint32_t)l_scene.m_rawWidth;
  l_image.m_height = (uint32_t)l_scene.m_rawHeight;
  l_image.m_imageData = l_raw.data();

  // Sixteen extra bytes act as a guard behind the block, and the 0xEE fill shows up any byte
  // inside it that the slot fails to write.
  Bytes l_block(CALIBRATION_PARAMETERS_SIZE + 16, 0xEE);
  // The size starts at 0, as the slot does not read it and has to set it itself.
  BDS_Buffer l_buffer = {0, l_block.data()};
  EXPECT_EQ(l_lib.Calibrate()(l_c.m_noImage ? nullptr : &l_image, (int)l_c.m_outWidth,
                              (int)l_c.m_outHeight, &l_buffer),
            l_c.m_result);
  EXPECT_EQ(l_buffer.m_size, CALIBRATION_PARAMETERS_SIZE);
  EXPECT_EQ(l_block[CALIBRATION_PARAMETERS_SIZE], 0xEE) << "nothing written past the block";
  EXPECT_EQ(l_block[0], 0x09);
  EXPECT_EQ(l_block[1], 0x03);
  BDS_Buffer l_model = {0, nullptr};
  const int l_read = CalibrationParameters_Unpack(&l_buffer, &l_model);
  // Without a model the block holds just its two magic bytes and zeros, which the reader reports
  // as a payload length error.
  if (!l_c.m_record1) {
    EXPECT_EQ(l_read, CALIBRATION_ERR_PAYLOAD_LENGTH);
    for (int l_i = 2; l_i < CALIBRATION_PARAMETERS_SIZE; ++l_i) ASSERT_EQ(l_block[l_i], 0) << l_i;
    return;
  }
  ASSERT_EQ(l_read, 0);
  GeometryModel l_m;
  GeometryLib_UnpackModel(l_model.m_data, &l_m);
  // The values have been unpacked into l_m, so the malloc'ed payload can go.
  free(l_model.m_data);
  EXPECT_EQ(l_m.rawWidth, 2000u);
  EXPECT_EQ(l_m.rawHeight, 3000u);
  // The model (before its offsets) maps the middle of the output area to the target's centre.
  double l_x, l_y;
  // The division is integral, but each width and height in the table is even, so this is the exact
  // middle.
  GeometryLib_ApplyHomography(&l_m, l_c.m_outWidth / 2, l_c.m_outHeight / 2, &l_x, &l_y);
  double l_ex, l_ey;
  forgeon_test::RawOf(l_scene, 0.0, 0.0, &l_ex, &l_ey);
  EXPECT_NEAR(l_x, l_ex, 1.5);
  EXPECT_NEAR(l_y, l_ey, 1.5);
}

// With 1.85 raw rows per output column and 3000 raw rows, a width of 1600 spans 2960 and fits.
// 1622 spans 3000.7, just over, and gives the slightly high result; 1650 spans 3052.5 and is
// refused, though its model is stored. Starting at -330 puts the area outside, and no model is
// stored.
INSTANTIATE_TEST_SUITE_P(
    Forgeon, CalibrationSlot,
    ::testing::Values(SlotCase{"inside", 1600, 1500, 20.0, false, false, 0, true},
                      SlotCase{"shifted_into_the_raw_image", 1600, 1560, 20.0, false, false, 0,
                               true},
                      SlotCase{"two_rows_too_high", 1622, 1500, 20.0, false, false, 16002, true},
                      SlotCase{"much_too_high", 1650, 1500, 20.0, false, false, -16007, true},
                      SlotCase{"far_outside", 2000, 1500, -330.0, false, false, -16006, false},
                      SlotCase{"no_target", 1600, 1500, 20.0, true, false, -16003, false},
                      SlotCase{"no_image", 1600, 1500, 20.0, false, true, -16001, false}),
    [](const ::testing::TestParamInfo<SlotCase>& i_info) { return i_info.param.m_what; });

// The size of 123 must survive, since without a data pointer the slot may not touch the buffer
// either.
TEST(CalibrationSlotArguments, NoBufferIsRefusedWithoutWriting) {
  forgeon_test::ForgeonLibrary l_lib;
  ASSERT_NE(l_lib.m_table, nullptr);
  BDS_Buffer l_noData = {123, nullptr};
  EXPECT_EQ(l_lib.Calibrate()(nullptr, 1600, 1500, nullptr), -16001);
  EXPECT_EQ(l_lib.Calibrate()(nullptr, 1600, 1500, &l_noData), -16001);
  EXPECT_EQ(l_noData.m_size, 123);
}

// Optics that mirror both axes as well as transposing: the target calibrates, and the stored
// block then locates the test target's regions with positive sizes.
TEST(CalibrationSlotChain, CalibratedBlockServesTheTargetMeasurement) {
  forgeon_test::ForgeonLibrary l_lib;
  ASSERT_NE(l_lib.m_table, nullptr);
  forgeon_test::TargetScene l_scene;
  // Raw x is 1975 - 1.3 v and raw y is 2980 - 1.85 u, so the far corner (1600, 1500) lands on (25,
  // 20), still inside the raw image.
  const double l_h[9] = {0.0, -1.3, 1975.0, -1.85, 0.0, 2980.0, 0.0, 0.0, 1.0};
  for (int l_i = 0; l_i < 9; ++l_i) l_scene.m_H[l_i] = l_h[l_i];
  Bytes l_raw = forgeon_test::Render(l_scene);
  BDS_Image l_image{};
  l_image.m_width = (uint32_t)l_scene.m_rawWidth;
  l_image.m_height = (uint32_t)l_scene.m_rawHeight;
  l_image.m_imageData = l_raw.data();
  Bytes l_block(CALIBRATION_PARAMETERS_SIZE);
  BDS_Buffer l_buffer = {0, l_block.data()};
  // Besides filling the block this sets l_buffer's size, without which the analysis would refuse
  // it as too short.
  ASSERT_EQ(l_lib.Calibrate()(&l_image, 1600, 1500, &l_buffer), 0);

  // The result will point into the library, so it may be read only while l_lib is alive.
  BDS_Buffer l_result = {0, nullptr};
  ASSERT_EQ(l_lib.Analyse()(1, &l_image, &l_buffer, 0, &l_result), 0);
  // Reads a double at a byte offset of the result; memcpy avoids any assumption about alignment.
  auto l_double = [&](int i_off) {
    double l_v;
    memcpy(&l_v, l_result.m_data + i_off, 8);
    return l_v;
  };
  // The output centre (800, 750) maps to the raw centre (1000, 1500).
  EXPECT_LE(l_double(16), 1.0);
  EXPECT_LE(l_double(24), 1.0);
  // The scales are positive although the matrix entries are negative: mirroring must not show up
  // in them.
  EXPECT_NEAR(l_double(40), 1.85, 0.005);  // scaleBottom
  EXPECT_NEAR(l_double(48), 1.85, 0.005);  // scaleTop
  EXPECT_NEAR(l_double(56), 1.3, 0.005);   // scaleVertical
  EXPECT_NEAR(l_double(32), 0.0, 0.1);     // rotation
  int l_lightMax;
  memcpy(&l_lightMax, l_result.m_data + 156, 4);
  EXPECT_EQ(l_lightMax, forgeon_test::g_paper) << "the light patches lie on the paper";
}

}  // namespace
