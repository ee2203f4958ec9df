// A device whose stream stopped answering: closed on a thread of its own, then reported
// through the unplugged callback.
#include <gtest/gtest.h>

#include "BDS_Halcore.h"
#include "BDS_ManufacturingContainer.h"
#include "BDS_SDKCloseBroken.h"
#include "halcore_test_support.h"
#include "plug_test_support.h"

using plug_test::Call;
using plug_test::recorder;

namespace {
class BrokenDevice : public testing::Test {
 protected:
  void SetUp() override {
    halcore_test::useShortWaits();
    halcore_test::setSdkWait("DRAVIK_TEST_BROKEN_MARGIN_MS", "0");
    fake_cablet::reset(halcore_test::smallScanner(SI_SLAP_TOOL));
    recorder().reset();
  }
  void TearDown() override {
    BDS_CloseBiometricDevice(0);
    BDS_CloseAdministrationDevice(0);
  }
  // What Cablet's reception thread does on a USB read time-out.
  static void reportBroken(int i_handle) {
    BDS_GetDeviceSession(i_handle)->m_pendingError = IE_USB_READ_TIMEOUT;
    EXPECT_EQ(BDS_GetDeviceSession(i_handle)->m_brokenDeviceCallback.load()(i_handle), 0);
  }
  int m_context = 0;
};

TEST_F(BrokenDevice, OpenDeviceIsClosedAwayFromTheReporterThenCallsBack) {
  int l_handle = -1;
  ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, &m_context), RC_OK);
  BDS_GetDeviceSession(0)->m_unpluggedCallback = plug_test::onUnplugged;
  reportBroken(0);
  ASSERT_TRUE(dravik_test::eventually([] { return !recorder().calls().empty(); }));
  std::vector<Call> l_calls = recorder().calls();
  EXPECT_EQ(l_calls, (std::vector<Call>{{'u', 0, &m_context, {}}}));
  EXPECT_NE(l_calls[0].m_thread, std::this_thread::get_id());
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_state, BD_CLOSED);
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_pendingError, IE_USB_READ_TIMEOUT);  // left for the getters
  EXPECT_TRUE(halcore_test::imageBuffersBalanced());
}

TEST_F(BrokenDevice, AdministrationDeviceIsClosedToo) {
  int l_handle = -1;
  ASSERT_EQ(BDS_OpenAdministrationDevice(0, &l_handle), RC_OK);
  reportBroken(0);
  EXPECT_TRUE(
      dravik_test::eventually([] { return BDS_GetDeviceSession(0)->m_state == BD_CLOSED; }));
  EXPECT_TRUE(recorder().calls().empty());  // no unplugged callback registered
}

TEST_F(BrokenDevice, ReportsOutsideTheTableOrWithoutASessionAreIgnored) {
  EXPECT_EQ(BDS_CloseBrokenDevice(-1), 0);
  EXPECT_EQ(BDS_CloseBrokenDevice(BDS_MAX_DEVICES), 0);
  EXPECT_EQ(BDS_CloseBrokenDeviceThread(nullptr),
            reinterpret_cast<void*>(static_cast<intptr_t>(-1)));
  EXPECT_TRUE(fake_cablet::calls().empty());
}
}  // namespace
