// The manufacturing services with the real Forgeon and Orisca copied beside the test program:
// a rendered calibration target through Halcore's services, and a black image learnt into the
// block a device read from its container 5.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <vector>

#include "BDS_Binding.h"
#include "BDS_Halcore.h"
#include "BDS_ManufacturingContainer.h"
#include "CalibrationParameters.h"
#include "GeometryLib.h"
#include "halcore_test_support.h"
#include "target_render.h"
#include "test_env.h"

namespace {
using Bytes = std::vector<unsigned char>;

// Optics that transpose, mirror and stretch the output as the scanner's do.
struct RenderedTarget {
  forgeon_test::TargetScene m_scene;
  Bytes m_pixels;
  BDS_Image m_image = {};
  RenderedTarget() {
    // Row-major matrix from output to raw coordinates: x = -1.3 * y + 1975 and y = -1.85 * x +
    // 2980. The output centre (800, 750) gives (1000, 1500), the centre of a 2000 x 3000 raw
    // image.
    const double l_h[9] = {0.0, -1.3, 1975.0, -1.85, 0.0, 2980.0, 0.0, 0.0, 1.0};
    memcpy(m_scene.m_H, l_h, sizeof(l_h));
    m_pixels = forgeon_test::Render(m_scene);
    m_image.m_width = static_cast<uint32_t>(m_scene.m_rawWidth);
    m_image.m_height = static_cast<uint32_t>(m_scene.m_rawHeight);
    // The image borrows the vector's storage, so it is valid only while m_pixels lives and is not
    // resized.
    m_image.m_imageData = m_pixels.data();
  }
};

// Rendered once, on first use, and shared by the tests. It is handed out as const; a test that
// wants other pixels copies the BDS_Image and redirects the copy's pointer.
const RenderedTarget& target() {
  static RenderedTarget s_target;
  return s_target;
}

// Copies the bytes out because a byte offset into the block need not be aligned for a double.
double doubleAt(const BDS_Buffer& i_result, int i_offset) {
  double l_value;
  memcpy(&l_value, i_result.m_data + i_offset, sizeof(l_value));
  return l_value;
}

class RealPlugins : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(chdir(dravik_test::processDir().c_str()), 0);
    ASSERT_EQ(BDS_BindForgeon(), 0) << "libforgeon.so beside the test program";
    ASSERT_EQ(g_i_reservedServices, 1);
  }
};

// Follows the block all the way: calibration writes it, unpacking gives a payload, and the model
// read from that payload must reproduce the geometry of the rendering.
TEST_F(RealPlugins, RenderedTargetGivesABlockThatGeometryLibReads) {
  Bytes l_block(CALIBRATION_PARAMETERS_SIZE);
  BDS_Buffer l_buffer = {0, l_block.data()};
  ASSERT_EQ(BDS_ComputeDeviceCalibrationParameters(&target().m_image, 1600, 1500, &l_buffer), 0);
  EXPECT_EQ(l_buffer.m_size, CALIBRATION_PARAMETERS_SIZE);
  BDS_Buffer l_payload = {0, nullptr};
  ASSERT_EQ(CalibrationParameters_Unpack(&l_buffer, &l_payload), 0);
  GeometryModel l_model;
  GeometryLib_UnpackModel(l_payload.m_data, &l_model);
  // The payload is a heap block of its own and is released once the model has been filled from it.
  free(l_payload.m_data);
  EXPECT_EQ(l_model.rawWidth, 2000u);
  EXPECT_EQ(l_model.rawHeight, 3000u);
  // The output centre maps to the raw centre of the rendering.
  double l_x, l_y;
  GeometryLib_ApplyHomography(&l_model, 800, 750, &l_x, &l_y);
  EXPECT_NEAR(l_x, 1000.0, 1.5);
  EXPECT_NEAR(l_y, 1500.0, 1.5);
}

// The expected scales are the magnitudes of the rendering matrix's two factors, 1.85 and 1.3;
// their signs only mirror the picture.
TEST_F(RealPlugins, RawAnalysisMeasuresTheTargetThroughItsOwnCalibration) {
  BDS_Buffer l_result = {0, nullptr};
  ASSERT_EQ(BDS_AnalyseRawImage(1, &target().m_image, 1600, 1500, 0, &l_result), 0);
  ASSERT_EQ(l_result.m_size, 360);
  EXPECT_NEAR(doubleAt(l_result, 40), 1.85, 0.005);  // scale along the bottom edge
  EXPECT_NEAR(doubleAt(l_result, 56), 1.3, 0.005);   // vertical scale
  // A target Forgeon cannot find is refused before any measurement.
  Bytes l_blank(target().m_pixels.size(), forgeon_test::g_paper);
  // Only the pixel pointer changes, so the blank image keeps the size of the good one and the
  // refusal can come only from its content.
  BDS_Image l_empty = target().m_image;
  l_empty.m_imageData = l_blank.data();
  EXPECT_EQ(BDS_AnalyseRawImage(1, &l_empty, 1600, 1500, 0, &l_result), -16003);
}

// The result block is on the heap and belongs to the caller, who frees it. For this uniform 64 x
// 48 image and type 0 all 360 bytes are expected to be zero.
TEST_F(RealPlugins, ImageAnalysisIsOriscasAndItsBlockTheCallers) {
  Bytes l_pixels(64 * 48, 200);
  BDS_Image l_image = {};
  l_image.m_width = 64;
  l_image.m_height = 48;
  l_image.m_imageData = l_pixels.data();
  BDS_Buffer l_result = {0, nullptr};
  ASSERT_EQ(BDS_AnalyseImage(0, &l_image, 0, &l_result), 0);
  ASSERT_EQ(l_result.m_size, 360);
  ASSERT_NE(l_result.m_data, nullptr);
  for (int l_i = 0; l_i < 360; l_i++) ASSERT_EQ(l_result.m_data[l_i], 0) << l_i;
  free(l_result.m_data);
}

TEST_F(RealPlugins, BlackImageIsAppendedToTheBlockReadAtOpen) {
  Bytes l_block(CALIBRATION_PARAMETERS_SIZE);
  BDS_Buffer l_buffer = {0, l_block.data()};
  ASSERT_EQ(BDS_ComputeDeviceCalibrationParameters(&target().m_image, 1600, 1500, &l_buffer), 0);
  halcore_test::useShortWaits();
  fake_cablet::Scanner l_scanner;
  l_scanner.m_containers[3] = halcore_test::manufacturingContainer(
      SI_SLAP_TOOL, 1, CALIBRATION_PARAMETERS_SIZE, {0, 0, 32, 24}, {0, 0, 16, 12});
  // Container 5 must be filled before the open, since that is when the device reads its
  // calibration block.
  l_scanner.m_containers[5] = l_block;
  fake_cablet::reset(l_scanner);
  int l_handle = -1;
  ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, nullptr), RC_OK);
  // The size matches the raw size of the rendered target from which the block was computed.
  Bytes l_dark(2000 * 3000, 12);
  BDS_Image l_black = {};
  l_black.m_width = 2000;
  l_black.m_height = 3000;
  l_black.m_imageData = l_dark.data();
  BDS_Buffer l_out = {0, nullptr};
  EXPECT_EQ(BDS_LearnBlackImage(0, &l_out, &l_black), RC_OK);
  ASSERT_EQ(l_out.m_size, CALIBRATION_PARAMETERS_SIZE);
  // The output is the device's own block, so the test does not free it and reads it before closing
  // the device.
  ASSERT_EQ(l_out.m_data, BDS_GetProcessData(0)->m_setup.m_calibrationParameters.m_data);
  int l_width = 0, l_height = 0;
  unsigned l_gridLength = 0;
  Bytes l_grid(64 * 188);
  ASSERT_EQ(CalibrationParameters_ReadBlackImageRecord(
                l_out.m_data, &l_width, &l_height, l_grid.data(),
                static_cast<unsigned>(l_grid.size()), &l_gridLength),
            0);
  EXPECT_EQ(l_width, 2000);
  EXPECT_EQ(l_height, 3000);
  ASSERT_GT(l_gridLength, 0u);
  // A uniform image of value 12 must leave 12 in the grid, whatever the reduction.
  EXPECT_EQ(l_grid[0], 12);
  // Record 1 is still what the open read.
  EXPECT_EQ(memcmp(l_out.m_data, l_block.data(), 64), 0);
  BDS_CloseBiometricDevice(0);
}
}  // namespace
