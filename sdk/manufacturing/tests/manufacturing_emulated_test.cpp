// A manufacturing bench on the emulated scanner with the real Forgeon and Orisca: the raw
// capture of the calibration step, and a calibration block with its black image written into
// container 5 and found there by the next open. The emulator renders no calibration target, so
// the block comes from a rendered target through Halcore's own calibration service.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "BDS_Binding.h"
#include "BDS_Halcore.h"
#include "BDS_ManufacturingContainer.h"
#include "CalibrationParameters.h"
#include "DravikEmulator.h"
#include "emulated_scanner_fixture.h"
#include "halcore_test_support.h"
#include "target_render.h"
#include "test_env.h"

namespace {
using Bytes = std::vector<unsigned char>;

class EmulatedManufacturing : public dravik_test::EmulatedScannerTest {
 protected:
  // A bench scanner carries the tool sensor: it opens without the exploitation calibration,
  // which a block without its black image could not pass.
  EmulatedManufacturing() : EmulatedScannerTest({SI_SLAP_TOOL, 30}) {}
  void SetUp() override {
    ASSERT_EQ(chdir(dravik_test::processDir().c_str()), 0);
    EmulatedScannerTest::SetUp();
    open();
  }
  void TearDown() override {
    BDS_CloseBiometricDevice(0);
    EmulatedScannerTest::TearDown();
  }
  void open() {
    int l_handle = -1;
    ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, nullptr), RC_OK);
    ASSERT_EQ(g_i_reservedServices, 1) << "libforgeon.so beside the test program";
  }
};

TEST_F(EmulatedManufacturing, CalibrationStepCapturesTheRawFrameAndKeepsIt) {
  const uint16_t l_rectangle[4] = {0, 0, 1600, 1500};
  Bytes l_block(CALIBRATION_PARAMETERS_SIZE);
  BDS_Buffer l_buffer = {0, l_block.data()};
  BDS_Image l_image = {};
  int16_t l_regions[3][4] = {};
  // The empty glass holds no target: Forgeon's refusal comes back after the capture.
  EXPECT_EQ(BDS_CalibrateDeviceForManufacturing(0, 1600, 1500, l_rectangle, l_rectangle,
                                                l_rectangle, &l_buffer, &l_image, l_regions[0],
                                                l_regions[1], l_regions[2]),
            -16003);
  EXPECT_EQ(l_image.m_width, 2000u);
  EXPECT_EQ(l_image.m_height, 3000u);
  ASSERT_NE(l_image.m_imageData, nullptr);
  EXPECT_EQ(l_image.m_processingFlags & BDS_PF_NORMALIZED, 0u);
  struct stat l_file;
  ASSERT_EQ(stat("Calibration.slp", &l_file), 0);
  EXPECT_EQ(l_file.st_size, 60 + 2000 * 3000);
  BDS_FreeMemoryOfImage(&l_image);
}

TEST_F(EmulatedManufacturing, BlockAndBlackImageGoIntoContainer5AndServeTheNextOpen) {
  forgeon_test::TargetScene l_scene;
  const double l_h[9] = {0.0, -1.3, 1975.0, -1.85, 0.0, 2980.0, 0.0, 0.0, 1.0};
  memcpy(l_scene.m_H, l_h, sizeof(l_h));
  Bytes l_target = forgeon_test::Render(l_scene);
  BDS_Image l_raw = {};
  l_raw.m_width = 2000;
  l_raw.m_height = 3000;
  l_raw.m_imageData = l_target.data();
  Bytes l_block(CALIBRATION_PARAMETERS_SIZE);
  BDS_Buffer l_buffer = {0, l_block.data()};
  ASSERT_EQ(BDS_ComputeDeviceCalibrationParameters(&l_raw, 1600, 1500, &l_buffer), 0);
  ASSERT_EQ(BDS_DeviceWriteContainer(0, 5, CALIBRATION_PARAMETERS_SIZE, l_block.data()), 0);
  Bytes l_read(CALIBRATION_PARAMETERS_SIZE);
  ASSERT_EQ(BDS_DeviceReadContainer(0, 5, CALIBRATION_PARAMETERS_SIZE, l_read.data()), 0);
  EXPECT_EQ(l_read, l_block);

  // The next open reads the new block; the black image is appended to it in place.
  BDS_CloseBiometricDevice(0);
  open();
  const BDS_Buffer& l_device = BDS_GetProcessData(0)->m_setup.m_calibrationParameters;
  ASSERT_EQ(l_device.m_size, CALIBRATION_PARAMETERS_SIZE);
  ASSERT_EQ(memcmp(l_device.m_data, l_block.data(), CALIBRATION_PARAMETERS_SIZE), 0);
  Bytes l_dark(2000 * 3000, 9);
  BDS_Image l_black = {};
  l_black.m_width = 2000;
  l_black.m_height = 3000;
  l_black.m_imageData = l_dark.data();
  BDS_Buffer l_learnt = {0, nullptr};
  ASSERT_EQ(BDS_LearnBlackImage(0, &l_learnt, &l_black), RC_OK);
  ASSERT_EQ(BDS_DeviceWriteContainer(0, 5, l_learnt.m_size, l_learnt.m_data), 0);
  const Bytes l_stored = m_scanner->container(5);
  ASSERT_GE(l_stored.size(), size_t(CALIBRATION_PARAMETERS_SIZE));
  int l_width = 0, l_height = 0;
  unsigned l_gridLength = 0;
  Bytes l_grid(64 * 188);
  ASSERT_EQ(CalibrationParameters_ReadBlackImageRecord(l_stored.data(), &l_width, &l_height,
                                                       l_grid.data(), unsigned(l_grid.size()),
                                                       &l_gridLength),
            0);
  EXPECT_EQ(l_width, 2000);
  EXPECT_EQ(l_height, 3000);
  EXPECT_EQ(l_grid[0], 9);
  BDS_Buffer l_stillRead = {CALIBRATION_PARAMETERS_SIZE,
                            const_cast<unsigned char*>(l_stored.data())};
  BDS_Buffer l_payload = {0, nullptr};
  EXPECT_EQ(CalibrationParameters_Unpack(&l_stillRead, &l_payload), 0) << "record 1 intact";
  free(l_payload.m_data);
}
}  // namespace
