// An unplug of the emulated scanner while a detected capture waits: the getter ends, the
// application closes the device, and the removal callback follows.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "BDS_Cablet.h"
#include "BDS_Halcore.h"
#include "BDS_ManufacturingContainer.h"
#include "BDS_SDKCloseBroken.h"
#include "DravikEmulator.h"
#include "emulated_scanner_fixture.h"
#include "halcore_test_support.h"
#include "plug_test_support.h"

using plug_test::Call;
using plug_test::recorder;

namespace {
// Loose: the getter notices an unplug within a wait slice, a broken stream within the read
// time-out; a capture still running after this has hung.
const auto g_d_captureEndBound = std::chrono::seconds(5);
const int g_i_callbackBoundMs = 5000;

struct UnplugCase {
  const char* m_name;
  std::vector<dravik_emulator::SceneStep> m_timeline;  // what the glass shows meanwhile
};
void PrintTo(const UnplugCase& i_case, std::ostream* o_stream) { *o_stream << i_case.m_name; }

// Four fingers that alternate between arriving and pressed, frame after frame.
std::vector<dravik_emulator::SceneStep> movingHand() {
  std::vector<dravik_emulator::SceneStep> l_steps = dravik_emulator::fingerTimeline(4, 0, 1, 1);
  l_steps.pop_back();  // the hand leaving
  return l_steps;
}

class UnplugDuringCapture : public dravik_test::EmulatedScannerTest,
                            public testing::WithParamInterface<UnplugCase> {
 protected:
  UnplugDuringCapture() : EmulatedScannerTest({SI_SLAP, 8, "10", "10"}) {}
  void SetUp() override {
    EmulatedScannerTest::SetUp();
    recorder().reset();
    // What the library's load hook does.
    ASSERT_EQ(StartDeviceNotification(BDS_DeviceNotificationHandler), 0);
    ASSERT_EQ(BDS_OpenBiometricDevice(0, &m_handle, &m_context), RC_OK);
    ASSERT_EQ(BDS_DefineDeviceNotificationProcess(0, plug_test::onRemoval, plug_test::onArrival),
              RC_OK);
    ASSERT_EQ(BDS_DefineDeviceUnpluggedProcess(m_handle, plug_test::onUnplugged), RC_OK);
  }
  void TearDown() override {
    StopDeviceNotification();
    BDS_CloseBiometricDevice(0);
    BDS_DefineDeviceNotificationProcess(0, nullptr, nullptr);
    EmulatedScannerTest::TearDown();
  }
  static bool removalCame() {
    for (const Call& l_call : recorder().calls())
      if (l_call.m_kind == 'r') return true;
    return false;
  }
  int m_handle = -1;
  int m_context = 0;
};

TEST_P(UnplugDuringCapture, EndsTheCaptureThenCallsTheRemovalCallback) {
  ASSERT_EQ(BDS_SetParametersForDetectionMode(m_handle, 1, 4), RC_OK);
  halcore_test::DetectedCapture l_capture;
  ASSERT_TRUE(halcore_test::startDetectedCapture(m_handle, 30000, &l_capture));
  BDS_Image& l_image = l_capture.m_image;
  std::atomic<uint32_t>& l_extracted =
      BDS_GetProcessData(0)->m_statistics[BDS_STAT_FRAMES_EXTRACTED];
  const uint32_t l_before = l_extracted;
  m_scanner->setTimeline(GetParam().m_timeline, true);
  // A few frames of the scene reach the detection before the scanner goes.
  EXPECT_TRUE(
      dravik_test::eventually([&] { return l_extracted >= l_before + 3; }, g_i_callbackBoundMs));
  m_scanner->unplug();

  ASSERT_EQ(l_capture.m_code.wait_for(g_d_captureEndBound), std::future_status::ready)
      << "the detected capture did not end after the unplug";
  const int l_code = l_capture.m_code.get();
  EXPECT_TRUE(l_code == RC_DEVICE_WAS_UNPLUGGED || l_code == RC_BROKEN_DEVICE) << l_code;
  // Nothing of the capture is handed over as an image.
  if (l_image.m_imageData && l_image.m_width && l_image.m_height) {
    const uint64_t l_size = static_cast<uint64_t>(l_image.m_width) * l_image.m_height;
    EXPECT_TRUE(std::all_of(l_image.m_imageData, l_image.m_imageData + l_size,
                            [](unsigned char p) { return p == 255; }));
  }
  BDS_FreeMemoryOfImage(&l_image);

  // The application closes the device it was told is gone (the broken-device close may
  // already have done it, or be doing it).
  BDS_CloseBiometricDevice(m_handle);
  EXPECT_TRUE(dravik_test::eventually([] { return BDS_GetDeviceSession(0)->m_state == BD_CLOSED; },
                                      g_i_callbackBoundMs));
  ASSERT_TRUE(dravik_test::eventually(removalCame, g_i_callbackBoundMs));
  // The unplugged-device callback comes only when the stream broke before the close; time for
  // a wrong second removal to show.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::vector<Call> l_calls = recorder().calls();
  std::sort(l_calls.begin(), l_calls.end(),
            [](const Call& a, const Call& b) { return a.m_kind < b.m_kind; });
  const std::vector<Call> l_removalOnly = {{'r', 0, &m_context, {}}};
  const std::vector<Call> l_both = {{'r', 0, &m_context, {}}, {'u', 0, &m_context, {}}};
  EXPECT_TRUE(l_calls == l_removalOnly || l_calls == l_both) << l_calls.size() << " calls";
  EXPECT_TRUE(halcore_test::imageBuffersBalanced());

  // Back on the bus, the scanner opens and detects again: nothing of the lost capture stayed.
  recorder().reset();
  m_scanner->replug();
  ASSERT_TRUE(dravik_test::eventually(
      [] {
        for (const Call& l_call : recorder().calls())
          if (l_call.m_kind == 'a') return true;
        return false;
      },
      g_i_callbackBoundMs));
  m_scanner->setTimeline({});
  ASSERT_EQ(BDS_OpenBiometricDevice(0, &m_handle, &m_context), RC_OK);
  ASSERT_EQ(BDS_SetParametersForDetectionMode(m_handle, 1, 4), RC_OK);
  EXPECT_EQ(
      BDS_GetDetectedImage(m_handle, 300, &l_image, &l_capture.m_result, &l_capture.m_fingers),
      RC_END_ON_TIMEOUT);
  BDS_FreeMemoryOfImage(&l_image);
  EXPECT_EQ(BDS_CloseBiometricDevice(m_handle), RC_OK);
  EXPECT_TRUE(halcore_test::imageBuffersBalanced());
}

INSTANTIATE_TEST_SUITE_P(
    Glass, UnplugDuringCapture,
    testing::Values(UnplugCase{"Empty", {}},
                    // A hand that never keeps still: the detection is under way, never
                    // satisfied.
                    UnplugCase{"HandMoving", movingHand()}),
    [](const testing::TestParamInfo<UnplugCase>& i_info) { return i_info.param.m_name; });
}  // namespace
