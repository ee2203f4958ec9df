// What the opens and closes say to the scanner, in order, and the state they leave.
#include <gtest/gtest.h>

#include "BDS_Halcore.h"
#include "BDS_ManufacturingContainer.h"
#include "fake_calibration.h"
#include "halcore_test_support.h"

using fake_cablet::calls;

namespace {
// The read frames carry container, offset low byte, offset high byte and length, in hex. Container
// 3 is read as 50 bytes at offset 0 (32) and 6 bytes at offset 50, 56 in all.
const std::vector<std::string> g_v_selfTestAndContainer3 = {
    "enumerate", "open 0", "ilv 70 00", "ilv 10 04 03 00 00 32", "ilv 10 04 03 32 00 06"};
// The same split for container 5: 50 bytes at 0, 50 at 50 and 20 (14) at 100, so 120 bytes.
const std::vector<std::string> g_v_container5 = {"ilv 10 04 05 00 00 32", "ilv 10 04 05 32 00 32",
                                                 "ilv 10 04 05 64 00 14"};
// Every LED off, one command each, then the stream stopped and the session closed.
const std::vector<std::string> g_v_close = {
    "ilv 20 03 0B 00 00", "ilv 20 03 0A 00 00", "ilv 20 03 09 00 00",
    "ilv 20 03 08 00 00", "ilv 20 03 03 00 00", "ilv 20 03 02 00 00",
    "ilv 20 03 01 00 00", "ilv 20 03 00 00 00", "ilv 20 03 04 00 00",
    "ilv 20 03 0C 00 00", "ilv 20 03 05 00 00", "ilv 20 03 06 00 00",
    "ilv 20 03 07 00 00", "ilv 31 00",          "close 0"};

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> i_parts) {
  std::vector<std::string> l_all;
  for (const auto& l_part : i_parts) l_all.insert(l_all.end(), l_part.begin(), l_part.end());
  return l_all;
}

// The expected values from m_marker down are compared after a successful open; a row whose open
// fails leaves them 0 and is judged by its result, its calls and the closed state.
struct SensorCase {
  const char* m_name;
  uint8_t m_sensor;
  int m_openResult;
  std::vector<std::string> m_openCalls;
  int m_marker;
  int m_flags;
  int m_deviceMode;
  int m_oriscaModes;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SensorCase; it prints the case name in place of a dump of the struct's bytes.
void PrintTo(const SensorCase& i_case, std::ostream* o_stream) { *o_stream << i_case.m_name; }

// SetUp leaves the scanner to the tests, because the sensor differs from case to case.
// CalibrationTries uses this fixture through TEST_F and has no parameter, so neither it nor SetUp
// may call GetParam().
class OpenSequence : public testing::TestWithParam<SensorCase> {
 protected:
  void SetUp() override {
    halcore_test::useShortWaits();
    halcore_test::oriscaControl()->reset();
    fake_calibration::reset();
  }
};

TEST_P(OpenSequence, OpenAndCloseExchangeExactly) {
  const SensorCase& l_case = GetParam();
  fake_cablet::reset(halcore_test::smallScanner(l_case.m_sensor));
  int l_handle = -1;
  ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, nullptr), l_case.m_openResult);
  // The whole list is compared, so an extra, missing or reordered call fails the case.
  EXPECT_EQ(calls(), l_case.m_openCalls);
  if (l_case.m_openResult != RC_OK) {
    EXPECT_EQ(BDS_GetDeviceSession(0)->m_state, BD_CLOSED);
    // Equality rather than a fixed count: whatever the failed open had opened must be closed
    // again, and 0 and 0 pass too.
    EXPECT_EQ(halcore_test::oriscaControl()->m_open27, halcore_test::oriscaControl()->m_close27);
    return;
  }
  EXPECT_EQ(l_handle, 0);
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_state, BD_OPEN);
  EXPECT_EQ(BDS_GetProcessData(0)->m_setup.m_manufacturingMarker, l_case.m_marker);
  EXPECT_EQ(BDS_GetProcessData(0)->m_settings.m_flags, l_case.m_flags);
  EXPECT_EQ(BDS_GetProcessData(0)->m_settings.m_deviceMode, l_case.m_deviceMode);
  EXPECT_EQ(halcore_test::oriscaControl()->m_openMode, l_case.m_oriscaModes);
  EXPECT_TRUE(fake_cablet::receptionRunning());

  // Drops the calls of the open, so that the comparison with g_v_close sees the close alone.
  fake_cablet::clearCalls();
  EXPECT_EQ(BDS_CloseBiometricDevice(0), RC_OK);
  EXPECT_EQ(calls(), g_v_close);
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_state, BD_CLOSED);
  // The same expected number serves for modes opened and modes closed: 1 and 1 for the field
  // sensor, 0 and 0 for the tool sensor.
  EXPECT_EQ(halcore_test::oriscaControl()->m_closeMode, l_case.m_oriscaModes);
  EXPECT_EQ(halcore_test::oriscaControl()->m_close27, 1);
  EXPECT_FALSE(fake_cablet::receptionRunning());
  EXPECT_TRUE(halcore_test::imageBuffersBalanced());
}

// The last argument names the instances, as in
// Sensors/OpenSequence.OpenAndCloseExchangeExactly/tool, so m_name must be unique and made of
// letters and digits. The tool row expects 5 + 3 + 2 = 10 calls, the unknown one 5 + 2 + 15 = 22,
// its close included.
INSTANTIATE_TEST_SUITE_P(
    Sensors, OpenSequence,
    testing::Values(
        // The tool sensor: manufactured, no Orisca mode, no calibration.
        SensorCase{
            "tool", SI_SLAP_TOOL, RC_OK,
            concat({g_v_selfTestAndContainer3, g_v_container5, {"ilv 32 01 01", "ilv 30 00"}}),
            BDS_MANUFACTURED, BDS_FLAG_NO_ORISCA_MODE, 1, 0},
        // A field sensor: its Orisca mode opens and the exploitation calibration runs.
        SensorCase{
            "field", SI_SLAP, RC_OK,
            concat({g_v_selfTestAndContainer3, g_v_container5, {"ilv 32 01 01", "ilv 30 00"}}),
            BDS_MANUFACTURED, 0, 1, 1},
        // A blank container: not manufactured, device mode 0, no calibration.
        SensorCase{"blank", 0, RC_OK,
                   concat({g_v_selfTestAndContainer3, {"ilv 32 01 00", "ilv 30 00"}}),
                   BDS_NOT_MANUFACTURED, BDS_FLAG_NO_ORISCA_MODE, 0, 0},
        // An unknown sensor cannot be calibrated: the open closes it again.
        SensorCase{"unknown", 0x55, RC_UNCALIBRABLE_DEVICE,
                   concat({g_v_selfTestAndContainer3, {"ilv 32 01 00", "ilv 30 00"}, g_v_close}), 0,
                   0, 0, 0}),
    [](const testing::TestParamInfo<SensorCase>& i_info) { return i_info.param.m_name; });

// The open tries the exploitation calibration up to four times; a dirty glass counts as
// calibrated, an unusable artificial image and four other failures close the device.
TEST_F(OpenSequence, CalibrationTries) {
  // m_results is what successive tries return, m_tries how many must have run. In the third row
  // three failures are followed by a dirty glass on the fourth try, and the open succeeds. In the
  // last row the fourth try ends on a timeout, yet the open reports RC_UNCALIBRABLE_DEVICE: the
  // result is not simply that of the last try.
  const struct {
    std::vector<int> m_results;
    int m_open;
    int m_tries;
  } l_cases[] = {
      {{RC_DIRTY_DEVICE}, RC_OK, 1},
      {{RC_END_ON_TIMEOUT, RC_OK}, RC_OK, 2},
      {{RC_END_ON_TIMEOUT, RC_UNCALIBRABLE_DEVICE, RC_END_ON_TIMEOUT, RC_DIRTY_DEVICE}, RC_OK, 4},
      {{RC_INVALID_UNIFORMITY_IMAGE_FILE}, RC_INVALID_UNIFORMITY_IMAGE_FILE, 1},
      {{RC_UNCALIBRABLE_DEVICE, RC_END_ON_TIMEOUT, RC_UNCALIBRABLE_DEVICE, RC_END_ON_TIMEOUT},
       RC_UNCALIBRABLE_DEVICE,
       4},
  };
  for (const auto& l_case : l_cases) {
    // The rows have no names, so a failure message shows the scripted results instead.
    SCOPED_TRACE(testing::PrintToString(l_case.m_results));
    fake_cablet::reset(halcore_test::smallScanner(SI_SLAP));
    // The number of tries is compared per row, so the count must start afresh here; the script is
    // set after the reset.
    fake_calibration::reset();
    fake_calibration::script(l_case.m_results);
    int l_handle = -1;
    EXPECT_EQ(BDS_OpenBiometricDevice(0, &l_handle, nullptr), l_case.m_open);
    EXPECT_EQ(fake_calibration::calls(), l_case.m_tries);
    if (l_case.m_open != RC_OK) {
      const std::vector<std::string> l_calls = calls();
      // Must stop the test when the list is too short: the iterator l_calls.end() - 15 below would
      // otherwise point before its beginning.
      ASSERT_GE(l_calls.size(), g_v_close.size());
      EXPECT_TRUE(std::equal(g_v_close.begin(), g_v_close.end(), l_calls.end() - g_v_close.size()));
      EXPECT_EQ(BDS_GetDeviceSession(0)->m_state, BD_CLOSED);
    } else {
      // The next row opens device 0 again and needs it closed.
      EXPECT_EQ(BDS_CloseBiometricDevice(0), RC_OK);
    }
  }
}

// The tool sensor opens without a calibration, so these tests need no calibration script.
class StandBy : public testing::Test {
 protected:
  void SetUp() override {
    halcore_test::useShortWaits();
    fake_cablet::reset(halcore_test::smallScanner(SI_SLAP_TOOL));
  }
  // Closes what a test leaves open, such as the second open of FailedStopClosesTheDevice; the
  // result is ignored because the device may be closed already. It does not close a device opened
  // for administration, so a test that opens one must close it itself.
  void TearDown() override { BDS_CloseBiometricDevice(0); }
};

TEST_F(StandBy, StreamStopsAndRestartsOnRequest) {
  int l_handle = -1;
  ASSERT_EQ(BDS_OpenDeviceStandBy(0, &l_handle, nullptr), RC_OK);
  std::vector<std::string> l_calls = calls();
  // Opening in stand-by is a normal open up to the stream start, followed at once by a stop. The
  // calls before these three are not compared here.
  const std::vector<std::string> l_tail = {"ilv 30 00", "ilv 31 00", "stop 0"};
  ASSERT_GE(l_calls.size(), l_tail.size());
  EXPECT_TRUE(std::equal(l_tail.begin(), l_tail.end(), l_calls.end() - l_tail.size()));
  EXPECT_EQ(BDS_GetProcessData(0)->m_standBy, 1);
  EXPECT_FALSE(fake_cablet::receptionRunning());

  fake_cablet::clearCalls();
  EXPECT_EQ(BDS_StartAcq(0), RC_OK);
  EXPECT_EQ(BDS_GetProcessData(0)->m_standBy, 0);
  EXPECT_TRUE(fake_cablet::receptionRunning());
  EXPECT_EQ(BDS_StopAcq(0), RC_OK);
  EXPECT_EQ(BDS_GetProcessData(0)->m_standBy, 1);
  // Reception starts before the scanner is told to stream, and ends after the scanner is told to
  // stop.
  const std::vector<std::string> l_startStop = {"start", "ilv 30 00", "ilv 31 00", "stop 0"};
  EXPECT_EQ(calls(), l_startStop);
  EXPECT_EQ(BDS_CloseDeviceStandBy(0), RC_OK);
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_state, BD_CLOSED);
  // The first close has left the device closed, so a repeated one is refused.
  EXPECT_EQ(BDS_CloseDeviceStandBy(0), RC_INVALID_DEVICE_HANDLE);
}

// A stream that cannot be stopped must not leave the device open with the marker held.
TEST_F(StandBy, FailedStopClosesTheDevice) {
  // Makes the stop at the end of the stand-by open fail; the open must hand this -1 on as its own
  // result.
  fake_cablet::scanner().m_stopAcquisitionResult = -1;
  int l_handle = -1;
  EXPECT_EQ(BDS_OpenDeviceStandBy(0, &l_handle, nullptr), -1);
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_state, BD_CLOSED);
  // With the stop working again, a second open shows that the failed one kept no hold on the
  // device.
  fake_cablet::scanner().m_stopAcquisitionResult = 0;
  EXPECT_EQ(BDS_OpenDeviceStandBy(0, &l_handle, nullptr), RC_OK);
}

// Start is refused on a closed device, and start, stop and the capture close on one opened for
// administration; the refusals must leave its state at BD_OPEN_ADMIN.
TEST_F(StandBy, AcquisitionNeedsADeviceOpenForCapture) {
  int l_handle = -1;
  EXPECT_EQ(BDS_StartAcq(0), RC_INVALID_DEVICE_HANDLE);
  ASSERT_EQ(BDS_OpenAdministrationDevice(0, &l_handle), RC_OK);
  EXPECT_EQ(BDS_StartAcq(0), RC_INVALID_DEVICE_HANDLE);
  EXPECT_EQ(BDS_StopAcq(0), RC_INVALID_DEVICE_HANDLE);
  EXPECT_EQ(BDS_CloseBiometricDevice(0), RC_INVALID_DEVICE_HANDLE);
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_state, BD_OPEN_ADMIN);
  EXPECT_EQ(BDS_CloseAdministrationDevice(0), RC_OK);
  // The record runs from SetUp, so this exact list also shows that the refused calls sent nothing.
  // An administration open runs the self-test but reads no container and starts no stream.
  const std::vector<std::string> l_admin = {"enumerate", "openadmin 0", "ilv 70 00",
                                            "closeadmin 0"};
  EXPECT_EQ(calls(), l_admin);
  EXPECT_EQ(BDS_CloseAdministrationDevice(0), RC_INVALID_DEVICE_HANDLE);
}
}  // namespace
