// Cablet's plug events for device 0: when the handler closes the device, when it waits, and
// when the application's callback comes.
#include <gtest/gtest.h>

#include "BDS_Halcore.h"
#include "BDS_ManufacturingContainer.h"
#include "BDS_SDKCloseBroken.h"
#include "halcore_test_support.h"
#include "plug_test_support.h"

using plug_test::Call;
using plug_test::recorder;

namespace {
// Long enough for a handler that should wait to have acted if it wrongly did not.
const auto g_d_settle = std::chrono::milliseconds(60);

class PlugEvents : public testing::Test {
 protected:
  void SetUp() override {
    halcore_test::useShortWaits();
    halcore_test::setSdkWait("DRAVIK_TEST_PLUG_POLL_MS", "2");
    fake_cablet::reset(halcore_test::smallScanner(SI_SLAP_TOOL));
    recorder().reset();
    BDS_GetDeviceSession(0)->m_arrivalCallback = plug_test::onArrival;
    BDS_GetDeviceSession(0)->m_removalCallback = plug_test::onRemoval;
  }
  void TearDown() override {
    g_b_calibrationDuringOpen = 0;
    g_b_enumerationRunning = 0;
    BDS_CloseBiometricDevice(0);
    BDS_GetDeviceSession(0)->m_arrivalCallback = nullptr;
    BDS_GetDeviceSession(0)->m_removalCallback = nullptr;
  }
  void openStandBy() {
    int l_handle = -1;
    ASSERT_EQ(BDS_OpenDeviceStandBy(0, &l_handle, &m_context), RC_OK);
  }
  int m_context = 0;
};

TEST_F(PlugEvents, EventCodesPickTheirCallback) {
  struct {
    int m_event;
    std::vector<Call> m_calls;
  } const l_cases[] = {
      {0x8000, {{'a', 0, nullptr, {}}}},
      {0x8004, {{'r', 0, nullptr, {}}}},
      {0x38004, {{'r', 0, nullptr, {}}}},  // taken as 16 bits
      {0x8001, {}},
      {0x0007, {}},
  };
  for (const auto& l_case : l_cases) {
    recorder().reset();
    EXPECT_EQ(BDS_DeviceNotificationHandler(l_case.m_event), 0);
    EXPECT_EQ(recorder().calls(), l_case.m_calls) << std::hex << l_case.m_event;
  }
}

TEST_F(PlugEvents, RemovalInStandByClosesTheDeviceThenCallsBack) {
  openStandBy();
  BDS_DeviceNotificationHandler(BDS_DEVICE_REMOVAL);
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_state, BD_CLOSED);
  EXPECT_EQ(recorder().calls(), (std::vector<Call>{{'r', 0, &m_context, {}}}));
  EXPECT_TRUE(halcore_test::imageBuffersBalanced());
  // A second event finds the device closed and does not try to close it again.
  fake_cablet::clearCalls();
  BDS_DeviceNotificationHandler(BDS_DEVICE_ARRIVAL);
  EXPECT_TRUE(fake_cablet::calls().empty());
  EXPECT_EQ(recorder().calls().size(), 2u);
}

TEST_F(PlugEvents, StandByFromAnEarlierOpenIsForgotten) {
  openStandBy();
  ASSERT_EQ(BDS_CloseDeviceStandBy(0), RC_OK);
  int l_handle = -1;
  ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, &m_context), RC_OK);
  std::thread l_handler([] { BDS_DeviceNotificationHandler(BDS_DEVICE_REMOVAL); });
  std::this_thread::sleep_for(g_d_settle);
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_state, BD_OPEN);  // streaming: the application closes it
  EXPECT_TRUE(recorder().calls().empty());
  ASSERT_EQ(BDS_CloseBiometricDevice(0), RC_OK);
  l_handler.join();
  EXPECT_EQ(recorder().calls(), (std::vector<Call>{{'r', 0, &m_context, {}}}));
}

TEST_F(PlugEvents, EventDuringAnOpenCalibrationWaitsForIt) {
  openStandBy();
  g_b_calibrationDuringOpen = 1;
  std::thread l_handler([] { BDS_DeviceNotificationHandler(BDS_DEVICE_REMOVAL); });
  std::this_thread::sleep_for(g_d_settle);
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_state, BD_OPEN);  // not closed under the calibration
  EXPECT_TRUE(recorder().calls().empty());
  g_b_calibrationDuringOpen = 0;
  l_handler.join();
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_state, BD_CLOSED);
  EXPECT_EQ(recorder().calls(), (std::vector<Call>{{'r', 0, &m_context, {}}}));

  // With the device already closed, the callback still waits for the calibration.
  recorder().reset();
  g_b_calibrationDuringOpen = 1;
  std::thread l_arrival([] { BDS_DeviceNotificationHandler(BDS_DEVICE_ARRIVAL); });
  std::this_thread::sleep_for(g_d_settle);
  EXPECT_TRUE(recorder().calls().empty());
  g_b_calibrationDuringOpen = 0;
  l_arrival.join();
  EXPECT_EQ(recorder().calls().size(), 1u);
}

TEST_F(PlugEvents, EventsDuringAnEnumerationAreDropped) {
  openStandBy();
  g_b_enumerationRunning = 1;
  BDS_DeviceNotificationHandler(BDS_DEVICE_REMOVAL);
  g_b_enumerationRunning = 0;
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_state, BD_OPEN);
  EXPECT_TRUE(recorder().calls().empty());
}

TEST_F(PlugEvents, WithoutCallbacksTheStandByDeviceIsStillClosed) {
  BDS_GetDeviceSession(0)->m_removalCallback = nullptr;
  openStandBy();
  BDS_DeviceNotificationHandler(BDS_DEVICE_REMOVAL);
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_state, BD_CLOSED);
  EXPECT_TRUE(recorder().calls().empty());
}

TEST_F(PlugEvents, HandlersRunOneAtATime) {
  recorder().reset(15);
  openStandBy();
  std::vector<std::thread> l_handlers;
  for (int i = 0; i < 4; i++)
    l_handlers.emplace_back(
        [i] { BDS_DeviceNotificationHandler(i % 2 ? BDS_DEVICE_ARRIVAL : BDS_DEVICE_REMOVAL); });
  for (std::thread& l_handler : l_handlers) l_handler.join();
  EXPECT_EQ(recorder().calls().size(), 4u);
  EXPECT_EQ(recorder().m_mostInside, 1);
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_state, BD_CLOSED);
  EXPECT_TRUE(halcore_test::imageBuffersBalanced());
}

TEST(DeviceConnected, IsCabletsPluggedStatus) {
  for (int l_status : {1, 2, 0}) {
    fake_cablet::scanner().m_pluggedStatus = l_status;
    EXPECT_EQ(BDS_IsDeviceConnected(0), l_status);
  }
  fake_cablet::scanner().m_pluggedStatus = 1;
}
}  // namespace
