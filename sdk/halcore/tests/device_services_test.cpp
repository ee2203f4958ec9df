// Services of an open device: defaults, mode setters, the pending-error rule.
#include <gtest/gtest.h>

#include "BDS_Halcore.h"
#include "BDS_ManufacturingContainer.h"
#include "halcore_test_support.h"

using fake_cablet::calls;

namespace {
// Each test starts with device 0 open on a fake scanner of the tool sensor with layout 0, and with
// an empty call log, so calls() shows just what the test itself sent. Several tests close the
// device themselves; TearDown then closes a second time and ignores the result.
class OpenDevice : public testing::Test {
 protected:
  void SetUp() override {
    halcore_test::useShortWaits();
    fake_cablet::Scanner l_scanner;
    l_scanner.m_containers[3] =
        halcore_test::manufacturingContainer(SI_SLAP_TOOL, 0, 0, {0, 0, 32, 24}, {0, 0, 16, 12});
    // Acquisition area 2 differs from the others.
    l_scanner.m_containers[3][24] = 40;
    // The areas start at byte 4 and take 16 bytes each, raw half first, so area 2's raw x, y,
    // width and height sit at bytes 20, 22, 24 and 26. Writing the low bytes is enough for 40 x
    // 30, as the high bytes are already 0.
    l_scanner.m_containers[3][26] = 30;
    fake_cablet::reset(l_scanner);
    int l_handle = -1;
    ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, nullptr), RC_OK);
    fake_cablet::clearCalls();
  }
  void TearDown() override { BDS_CloseBiometricDevice(0); }
};

TEST_F(OpenDevice, ProcessDataStartsFromItsDefaults) {
  const BDS_ProcessData& l_data = *BDS_GetProcessData(0);
  EXPECT_EQ(l_data.m_settings.m_acquisitionMode, AM_LIVE);
  EXPECT_EQ(l_data.m_settings.m_liveSamplingMode, 4);
  EXPECT_EQ(l_data.m_settings.m_directSamplingMode, 1);
  EXPECT_EQ(l_data.m_settings.m_detectionMode, 0);
  EXPECT_EQ(l_data.m_settings.m_numberOfFingers, 1);
  EXPECT_EQ(l_data.m_settings.m_acquisitionDirection, 2);
  EXPECT_EQ(l_data.m_settings.m_slippage, 0);
  EXPECT_EQ(l_data.m_settings.m_backgroundCancellation, 1);
  EXPECT_EQ(l_data.m_settings.m_flareCancellation, 1);
  EXPECT_EQ(l_data.m_settings.m_acquisitionAreaType, 1);
  EXPECT_EQ(l_data.m_settings.m_uniformityOutputType, 2);
  EXPECT_EQ(l_data.m_output.m_detectionSession, -1);
  EXPECT_EQ(l_data.m_output.m_rolledSession, -1);
  EXPECT_EQ(l_data.m_output.m_signatureSession, -1);
  EXPECT_EQ(l_data.m_settings.m_expectedFrameSize, 32 * 24);
  EXPECT_EQ(l_data.m_setup.m_calibrationParameters.m_size,
            BDS_CALIBRATION_BUFFER_SIZE);  // layout 0
}

TEST_F(OpenDevice, DeviceModeSelectsItsRawArea) {
  struct {
    int m_mode;
    int m_result;
    int m_expectedFrameSize;
    bool m_sent;
  } const l_cases[] = {
      {2, RC_OK, 40 * 30, true},     {0, RC_OK, 0, true},
      {3, RC_OK, 32 * 24, true},     {4, RC_INVALID_DEVICE_MODE, 32 * 24, false},
      {0x101, RC_OK, 32 * 24, true},  // taken as one byte: mode 1
  };
  // The rows share one open device, so their order matters: the refused mode 4 must leave the 768
  // bytes that mode 3 set just before. Placed after mode 2 it would have to expect 1200.
  for (const auto& l_case : l_cases) {
    fake_cablet::clearCalls();
    EXPECT_EQ(BDS_SetDeviceMode(0, l_case.m_mode), l_case.m_result) << l_case.m_mode;
    EXPECT_EQ(BDS_GetProcessData(0)->m_settings.m_expectedFrameSize, l_case.m_expectedFrameSize)
        << l_case.m_mode;
    EXPECT_EQ(calls().size(), l_case.m_sent ? 1u : 0u) << l_case.m_mode;
  }
}

TEST_F(OpenDevice, ExportedSettersCheckTheHandle) {
  const unsigned char l_value = 1;
  EXPECT_EQ(BDS_SetDeviceMode(1, 1), RC_INVALID_DEVICE_HANDLE);
  EXPECT_EQ(BDS_SetDeviceMode(-1, 1), RC_INVALID_DEVICE_HANDLE);
  EXPECT_EQ(BDS_SetDeviceMode(1000, 1), RC_INVALID_DEVICE_HANDLE);
  // Without this call the next line would get ERROR_UNAVAILABLE_SERVICE and never show the handle
  // check.
  getInterface(nullptr, nullptr, nullptr, nullptr);  // makes the reserved services available
  EXPECT_EQ(BDS_SetMiscParameters(1, &l_value, 1), RC_INVALID_DEVICE_HANDLE);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(BDS_CloseBiometricDevice(0), RC_OK);
  // Handle 0 worked until the close, so the check has to look at the device's state as well as the
  // number's range.
  EXPECT_EQ(BDS_SetDeviceMode(0, 1), RC_INVALID_DEVICE_HANDLE);
  EXPECT_EQ(BDS_SetMiscParameters(0, &l_value, 1), RC_INVALID_DEVICE_HANDLE);
}

TEST_F(OpenDevice, MiscParametersAreAManufacturingService) {
  const unsigned char l_values[] = {0, 1, 2, 3};
  // The open bound Forgeon, which is absent here.
  EXPECT_EQ(BDS_SetMiscParameters(0, &l_values[1], 1), ERROR_UNAVAILABLE_SERVICE);
  getInterface(nullptr, nullptr, nullptr, nullptr);
  // Three refusals, each for a different reason: the value 3, a length of 2, and a null pointer.
  // The setting must still hold its default of 2 afterwards.
  EXPECT_EQ(BDS_SetMiscParameters(0, &l_values[3], 1), RC_INVALID_PROCESS_STATE);
  EXPECT_EQ(BDS_SetMiscParameters(0, &l_values[1], 2), RC_INVALID_PROCESS_STATE);
  EXPECT_EQ(BDS_SetMiscParameters(0, nullptr, 1), RC_INVALID_PROCESS_STATE);
  EXPECT_EQ(BDS_GetProcessData(0)->m_settings.m_uniformityOutputType, 2);
  EXPECT_EQ(BDS_SetMiscParameters(0, &l_values[0], 1), RC_OK);
  EXPECT_EQ(BDS_GetProcessData(0)->m_settings.m_uniformityOutputType, 0);
}

TEST_F(OpenDevice, PendingErrorsAreReportedOnceExceptReadTimeOut) {
  BDS_DeviceSession& l_session = *BDS_GetDeviceSession(0);
  l_session.m_pendingError = IE_MEMORY_ERROR_22;
  EXPECT_EQ(BDS_TakePendingError(&l_session), IE_MEMORY_ERROR_22);
  EXPECT_EQ(g_i_status, IE_MEMORY_ERROR_22);
  EXPECT_EQ(BDS_TakePendingError(&l_session), RC_OK);
  l_session.m_pendingError = IE_USB_READ_TIMEOUT;
  EXPECT_EQ(BDS_TakePendingError(&l_session), IE_USB_READ_TIMEOUT);
  // A read timeout is not cleared by taking it, unlike the memory error above, which gave RC_OK
  // the second time.
  EXPECT_EQ(BDS_TakePendingError(&l_session), IE_USB_READ_TIMEOUT);
  // The close reports it too, and the next open starts clean.
  EXPECT_EQ(BDS_CloseBiometricDevice(0), IE_USB_READ_TIMEOUT);
  int l_handle = -1;
  ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, nullptr), RC_OK);
  // The reference taken before the close is used again here, so a device's session record has to
  // keep its address across a reopen.
  EXPECT_EQ(BDS_TakePendingError(&l_session), RC_OK);
}

TEST_F(OpenDevice, CountIsThatOfTheOpenEnumeration) {
  int l_count = 0;
  EXPECT_EQ(BDS_QuantityOfBiometricDevices(&l_count), RC_OK);
  EXPECT_EQ(l_count, 1);
  EXPECT_EQ(BDS_CloseBiometricDevice(0), RC_OK);
  // l_count still holds 1 from the first call, so the 0 below proves that the failing call writes
  // its output too.
  EXPECT_EQ(BDS_QuantityOfBiometricDevices(&l_count), RC_INVALID_DEVICE_HANDLE);
  EXPECT_EQ(l_count, 0);
}
}  // namespace
