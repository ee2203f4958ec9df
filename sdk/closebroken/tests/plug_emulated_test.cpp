// Unplug and replug of the emulated scanner through the real transport's notification.
#include <gtest/gtest.h>

#include <algorithm>

#include "BDS_Cablet.h"
#include "BDS_Halcore.h"
#include "BDS_ManufacturingContainer.h"
#include "BDS_SDKCloseBroken.h"
#include "DravikEmulator.h"
#include "emulated_scanner_fixture.h"
#include "fake_calibration.h"
#include "halcore_test_support.h"
#include "plug_test_support.h"

using plug_test::Call;
using plug_test::recorder;

namespace {
// The open's exploitation calibration is held until the test lets it end: long enough for a
// plug event to come while it runs.
std::atomic<bool> g_b_calibrationMayEnd{true};

const int g_i_unplugged = 2;

class EmulatedPlug : public dravik_test::EmulatedScannerTest {
 protected:
  // The tool sensor opens without calibration.
  EmulatedPlug() : EmulatedScannerTest({SI_SLAP_TOOL, 60, "10", "10"}) {}
  void SetUp() override {
    EmulatedScannerTest::SetUp();
    recorder().reset();
    fake_calibration::reset();
    BDS_GetDeviceSession(0)->m_arrivalCallback = plug_test::onArrival;
    BDS_GetDeviceSession(0)->m_removalCallback = plug_test::onRemoval;
    // What the library's load hook does.
    ASSERT_EQ(StartDeviceNotification(BDS_DeviceNotificationHandler), 0);
  }
  void TearDown() override {
    StopDeviceNotification();
    BDS_CloseBiometricDevice(0);
    BDS_GetDeviceSession(0)->m_arrivalCallback = nullptr;
    BDS_GetDeviceSession(0)->m_removalCallback = nullptr;
    EmulatedScannerTest::TearDown();
  }
  static bool waitCalls(size_t i_count) {
    return dravik_test::eventually([&] { return recorder().calls().size() >= i_count; }, 5000);
  }
  int m_context = 0;
};

TEST_F(EmulatedPlug, UnplugInStandByClosesThenReplugOpensAgain) {
  int l_handle = -1;
  ASSERT_EQ(BDS_OpenDeviceStandBy(0, &l_handle, &m_context), RC_OK);
  m_scanner->unplug();
  ASSERT_TRUE(waitCalls(1));
  EXPECT_EQ(recorder().calls()[0], (Call{'r', 0, &m_context, {}}));
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_state, BD_CLOSED);
  EXPECT_TRUE(halcore_test::imageBuffersBalanced());

  m_scanner->replug();
  ASSERT_TRUE(waitCalls(2));
  EXPECT_EQ(recorder().calls()[1].m_kind, 'a');
  ASSERT_EQ(BDS_OpenDeviceStandBy(0, &l_handle, &m_context), RC_OK);
  EXPECT_EQ(BDS_CloseDeviceStandBy(l_handle), RC_OK);
  EXPECT_EQ(recorder().calls().size(), 2u);
}

TEST_F(EmulatedPlug, UnplugWhileStreamingWaitsForTheCloseThenCallsBack) {
  int l_handle = -1;
  ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, &m_context), RC_OK);
  BDS_GetDeviceSession(0)->m_unpluggedCallback = plug_test::onUnplugged;
  m_scanner->unplug();
  // The application learns of it by polling, as the service does, or the stream breaks.
  ASSERT_TRUE(dravik_test::eventually(
      [] {
        return BDS_IsDeviceConnected(0) == g_i_unplugged ||
               BDS_GetDeviceSession(0)->m_state == BD_CLOSED;
      },
      3000));
  if (BDS_GetDeviceSession(0)->m_state == BD_OPEN) {
    for (const Call& l_call : recorder().calls())
      EXPECT_NE(l_call.m_kind, 'r') << "before the close";
  }
  BDS_CloseBiometricDevice(0);
  ASSERT_TRUE(dravik_test::eventually(
      [] {
        for (const Call& l_call : recorder().calls())
          if (l_call.m_kind == 'r') return true;
        return false;
      },
      5000));
  // The stream broke too: the broken-device close reported it (in either order with the
  // removal, which waits only for the device to be closed).
  ASSERT_TRUE(waitCalls(2));
  std::vector<Call> l_calls = recorder().calls();
  std::sort(l_calls.begin(), l_calls.end(),
            [](const Call& a, const Call& b) { return a.m_kind < b.m_kind; });
  EXPECT_EQ(l_calls, (std::vector<Call>{{'r', 0, &m_context, {}}, {'u', 0, &m_context, {}}}));
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_pendingError, IE_USB_READ_TIMEOUT);
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_state, BD_CLOSED);
  EXPECT_TRUE(halcore_test::imageBuffersBalanced());
}

TEST_F(EmulatedPlug, UnplugDuringTheOpenCalibrationWaitsForIt) {
  dravik_emulator::ScannerConfig l_config;
  l_config.m_sensorId = SI_SLAP;  // calibrated at open
  l_config.m_framesPerSecond = 60;
  dravik_emulator::resetBus();
  m_scanner = dravik_emulator::plugScanner(l_config);
  ASSERT_TRUE(waitCalls(2));  // the swap of scanners: removal, arrival
  recorder().reset();
  g_b_calibrationMayEnd = false;
  fake_calibration::whileCalibrating(
      [] { dravik_test::eventually([] { return g_b_calibrationMayEnd.load(); }, 5000); });
  std::thread l_open([&] {
    int l_handle = -1;
    BDS_OpenBiometricDevice(0, &l_handle, &m_context);
  });
  const bool l_calibrating =
      dravik_test::eventually([] { return g_b_calibrationDuringOpen == 1; }, 5000);
  EXPECT_TRUE(l_calibrating);
  if (l_calibrating) {
    m_scanner->unplug();
    // Time for a wrong removal to show: a load can only hide that fault, not invent it.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_TRUE(recorder().calls().empty()) << "no removal while the calibration runs";
  }
  g_b_calibrationMayEnd = true;
  l_open.join();
  ASSERT_TRUE(l_calibrating);
  ASSERT_TRUE(dravik_test::eventually(
      [] {
        for (const Call& l_call : recorder().calls())
          if (l_call.m_kind == 'r') return true;
        return false;
      },
      5000));
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_state, BD_CLOSED);
  EXPECT_TRUE(halcore_test::imageBuffersBalanced());
}
}  // namespace
