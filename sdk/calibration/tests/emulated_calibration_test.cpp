// The open's calibration on the emulated scanner, with the real Orisca beside the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdio.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "BDS_Halcore.h"
#include "BDS_ManufacturingContainer.h"
#include "BDS_SDKCalibration.h"
#include "BDS_SDKImage.h"
#include "DravikEmulator.h"
#include "emulated_scanner_fixture.h"
#include "halcore_test_support.h"
#include "test_env.h"

namespace {
// Sanitizer builds process a raw frame many times slower: frames that come faster than that
// only queue up and make the calibration miss its time limit.
const double g_d_framesPerSecond = dravik_test::g_b_instrumented ? 2 : 30;

using dravik_emulator::SceneKind;
using dravik_emulator::SceneStep;

// The latest normalised live image, copied.
std::mutex g_m_latest;
std::vector<unsigned char> g_a_latest;
uint32_t g_u_latestWidth = 0;

int keepNormalised(int, BDS_Image* i_image, BDS_LiveProcessInfo*, unsigned char*, void*) {
  if (!i_image || !i_image->m_imageData || !(i_image->m_processingFlags & BDS_PF_NORMALIZED))
    return 0;
  std::lock_guard<std::mutex> l_lock(g_m_latest);
  g_a_latest.assign(
      i_image->m_imageData,
      i_image->m_imageData + static_cast<size_t>(i_image->m_width) * i_image->m_height);
  g_u_latestWidth = i_image->m_width;
  return 0;
}

// The number of the latest live image.
std::atomic<uint32_t> g_u_lastLive{0};

int countRaw(int, BDS_Image* i_image, BDS_LiveProcessInfo*, unsigned char*, void*) {
  if (i_image) g_u_lastLive = i_image->m_imageNumber;
  return 0;
}

std::string referencePath() {
  char l_path[512];
  EXPECT_EQ(BDS_imageTempPath("UniformityReference", l_path, sizeof l_path), 0);
  return l_path;
}

bool referenceExists() {
  struct stat l_file;
  return stat(referencePath().c_str(), &l_file) == 0 && l_file.st_size == 60 + 2000 * 3000;
}

class EmulatedCalibration : public dravik_test::EmulatedScannerTest {
 protected:
  EmulatedCalibration() : EmulatedScannerTest({SI_SLAP, g_d_framesPerSecond, nullptr, "10"}) {}
  void SetUp() override {
    unsetenv("DRAVIK_TEST_CALIBRATION_TIMEOUT_MS");
    unlink(referencePath().c_str());
    EmulatedScannerTest::SetUp();
  }
  void TearDown() override {
    BDS_CloseBiometricDevice(0);
    EmulatedScannerTest::TearDown();
  }
  void plug(double i_framesPerSecond) {
    dravik_emulator::ScannerConfig l_config;
    l_config.m_sensorId = m_setup.m_sensorId;
    l_config.m_framesPerSecond = i_framesPerSecond;
    m_scanner = dravik_emulator::plugScanner(l_config);
  }
  void show(SceneKind i_kind) {
    SceneStep l_step;
    l_step.m_kind = i_kind;
    m_scanner->setTimeline({l_step}, true);
  }
  // Lets the frames rendered before a change of scene pass.
  void settle() {
    const uint32_t l_sent = m_scanner->framesSent();
    dravik_test::eventually([&] { return m_scanner->framesSent() >= l_sent + 8; }, 15000);
  }
  int m_context = 0;
};

TEST_F(EmulatedCalibration, OpenCalibratesFromThreeFramesAndFlattensTheEmptyGlass) {
  show(SceneKind::Empty);
  int l_handle = -1;
  const uint32_t l_framesBefore = m_scanner->framesSent();
  ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, &m_context), RC_OK);
  EXPECT_GE(m_scanner->framesSent() - l_framesBefore, 3u);
  EXPECT_EQ(BDS_GetProcessData(0)->m_settings.m_calibrationState, 2);
  EXPECT_TRUE(referenceExists());
  // Everything the calibration took over is the open's again.
  EXPECT_EQ(BDS_GetProcessData(0)->m_setup.m_userContext, &m_context);
  EXPECT_EQ(BDS_GetProcessData(0)->m_settings.m_flags & BDS_FLAG_NO_ORISCA_MODE, 0);

  ASSERT_EQ(BDS_SetParametersForLiveMode(l_handle, 1), RC_OK);
  ASSERT_EQ(BDS_DefineLiveProcess(l_handle, keepNormalised), RC_OK);
  ASSERT_TRUE(dravik_test::eventually(
      [] {
        std::lock_guard<std::mutex> l_lock(g_m_latest);
        return !g_a_latest.empty();
      },
      10000));
  std::lock_guard<std::mutex> l_lock(g_m_latest);
  EXPECT_EQ(g_u_latestWidth, 1600u);
  ASSERT_EQ(g_a_latest.size(), 1600u * 1500u);
  std::vector<unsigned char> l_sorted(g_a_latest);
  std::nth_element(l_sorted.begin(), l_sorted.begin() + l_sorted.size() / 2, l_sorted.end());
  const int l_median = l_sorted[l_sorted.size() / 2];
  const auto l_range = std::minmax_element(g_a_latest.begin(), g_a_latest.end());
  EXPECT_LE(l_median - *l_range.first, 2) << "median " << l_median;
  EXPECT_LE(*l_range.second - l_median, 2) << "median " << l_median;
}

// A smudge (a latent print) on the glass, then the fingers still on it: both are reported
// until the glass is clean again.
TEST_F(EmulatedCalibration, GlassThatIsNotCleanIsReportedUntilItIsCleaned) {
  show(SceneKind::Empty);
  int l_handle = -1;
  ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, &m_context), RC_OK);
  ASSERT_TRUE(referenceExists());
  show(SceneKind::Smudge);
  settle();
  EXPECT_EQ(BDS_CalibrateDeviceForExploitation(l_handle), RC_DIRTY_DEVICE);
  SceneStep l_fingers;
  l_fingers.m_kind = SceneKind::Fingers;
  l_fingers.m_fingers = dravik_emulator::standardFingers(4);
  m_scanner->setTimeline({l_fingers}, true);
  settle();
  EXPECT_EQ(BDS_CalibrateDeviceForExploitation(l_handle), RC_DIRTY_DEVICE);
  EXPECT_EQ(BDS_GetProcessData(0)->m_settings.m_calibrationState, 2);
  // The open counts a dirty glass as opened.
  ASSERT_EQ(BDS_CloseBiometricDevice(l_handle), RC_OK);
  ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, &m_context), RC_OK);
  show(SceneKind::Empty);
  settle();
  EXPECT_EQ(BDS_CalibrateDeviceForExploitation(l_handle), RC_OK);
}

// A first calibration (no reference file) with fingers on the glass: forced by Tessel
// parameter 0 it takes the live average as it is; otherwise the artificial image becomes the
// reference and the live frames, not being clean, are refused.
TEST_F(EmulatedCalibration, FirstCalibrationTakesTheLiveAverageOnlyWhenForced) {
  const std::string l_config = dravik_test::processDir() + "/tessel.ini";
  setenv("TESSEL_CONFIG", l_config.c_str(), 1);
  SceneStep l_fingers;
  l_fingers.m_kind = SceneKind::Fingers;
  l_fingers.m_fingers = dravik_emulator::standardFingers(4);
  m_scanner->setTimeline({l_fingers}, true);
  for (bool l_forced : {false, true}) {
    SCOPED_TRACE(l_forced ? "forced" : "smart");
    FILE* l_file = fopen(l_config.c_str(), "w");
    ASSERT_NE(l_file, nullptr);
    fputs(l_forced ? "Param0=1\n" : "Param1=1\n", l_file);
    fclose(l_file);
    tesselReloadConfig();
    unlink(referencePath().c_str());
    int l_handle = -1;
    ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, &m_context), RC_OK);
    EXPECT_EQ(BDS_GetProcessData(0)->m_settings.m_calibrationState, 2);
    BDS_Image l_reference = {};
    ASSERT_EQ(GetUniformityReferenceImage(2000, 3000, &l_reference), 0);
    const auto l_range =
        std::minmax_element(l_reference.m_imageData, l_reference.m_imageData + 2000 * 3000);
    if (l_forced) {
      EXPECT_LT(*l_range.first, 150) << "the fingers are in the reference";
    } else {
      EXPECT_GE(*l_range.first, 200) << "the artificial image is the reference";
      EXPECT_NE(*l_range.second, *l_range.first);
    }
    BDS_imageRelease(l_reference.m_imageData);
    ASSERT_EQ(BDS_CloseBiometricDevice(l_handle), RC_OK);
  }
  unlink(l_config.c_str());
  unsetenv("TESSEL_CONFIG");
  tesselReloadConfig();
}

TEST_F(EmulatedCalibration, ScannerWithoutFramesTimesOutAndGetsItsLiveSettingsBack) {
  show(SceneKind::Empty);
  int l_handle = -1;
  ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, &m_context), RC_OK);
  ASSERT_EQ(BDS_DefineLiveProcess(l_handle, countRaw), RC_OK);
  const int l_sampling = BDS_GetProcessData(0)->m_settings.m_liveSamplingMode;
  halcore_test::setSdkWait("DRAVIK_TEST_CALIBRATION_TIMEOUT_MS", "300");
  const uint32_t l_sent = m_scanner->framesSent();
  m_scanner->setFrameRate(0.2);
  // The change lets one frame out at once; the frames before it have reached the live
  // callback (the receiver may keep the newest until the pattern of the next shows it whole).
  ASSERT_TRUE(dravik_test::eventually(
      [&] {
        return m_scanner->framesSent() > l_sent && g_u_lastLive + 1 >= m_scanner->lastFrameNumber();
      },
      15000));
  EXPECT_EQ(BDS_CalibrateDeviceForExploitation(l_handle), RC_END_ON_TIMEOUT);
  halcore_test::setSdkWait("DRAVIK_TEST_CALIBRATION_TIMEOUT_MS", nullptr);
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_liveCallback.load(), countRaw);
  EXPECT_EQ(BDS_GetProcessData(0)->m_settings.m_liveSamplingMode, l_sampling);
  EXPECT_EQ(BDS_GetProcessData(0)->m_setup.m_userContext, &m_context);
  EXPECT_EQ(BDS_GetProcessData(0)->m_settings.m_flags & BDS_FLAG_NO_ORISCA_MODE, 0);
  EXPECT_EQ(BDS_GetProcessData(0)->m_settings.m_calibrationState, 2);
  // The device calibrates again once frames come (too slow a recovery for sanitizer builds).
  if (dravik_test::g_b_instrumented) return;
  m_scanner->setFrameRate(g_d_framesPerSecond);
  settle();
  EXPECT_EQ(BDS_CalibrateDeviceForExploitation(l_handle), RC_OK);
}

// Calls that give up while their callback is still averaging or computing: the callback ends
// on its own context and leaves the device as the call restored it.
TEST_F(EmulatedCalibration, CallbackStillRunningAfterTheTimeOutEndsHarmlessly) {
  show(SceneKind::Empty);
  int l_handle = -1;
  ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, &m_context), RC_OK);
  ASSERT_EQ(BDS_DefineLiveProcess(l_handle, countRaw), RC_OK);
  for (const char* l_limit : {"40", "90", "140", "190", "240"}) {
    SCOPED_TRACE(l_limit);
    halcore_test::setSdkWait("DRAVIK_TEST_CALIBRATION_TIMEOUT_MS", l_limit);
    const int l_result = BDS_CalibrateDeviceForExploitation(l_handle);
    EXPECT_TRUE(l_result == RC_END_ON_TIMEOUT || l_result == RC_OK) << l_result;
    EXPECT_EQ(BDS_GetDeviceSession(0)->m_liveCallback.load(), countRaw);
    EXPECT_EQ(BDS_GetProcessData(0)->m_settings.m_calibrationState, 2);
  }
  halcore_test::setSdkWait("DRAVIK_TEST_CALIBRATION_TIMEOUT_MS", nullptr);
  settle();
  EXPECT_EQ(BDS_GetProcessData(0)->m_settings.m_calibrationState, 2);
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_liveCallback.load(), countRaw);
}

TEST_F(EmulatedCalibration, UnplugDuringTheOpenCalibrationFailsTheOpen) {
  dravik_emulator::resetBus();
  plug(std::min(g_d_framesPerSecond, 2.0));  // slow enough to pull the scanner out meanwhile
  show(SceneKind::Empty);
  int l_result = -1;
  std::thread l_open([&] {
    int l_handle = -1;
    l_result = BDS_OpenBiometricDevice(0, &l_handle, &m_context);
  });
  const bool l_calibrating =
      dravik_test::eventually([] { return g_b_calibrationDuringOpen == 1; }, 10000);
  if (l_calibrating) m_scanner->unplug();
  l_open.join();
  ASSERT_TRUE(l_calibrating);
  EXPECT_EQ(l_result, RC_DEVICE_WAS_UNPLUGGED);
  EXPECT_TRUE(
      dravik_test::eventually([] { return BDS_GetDeviceSession(0)->m_state == BD_CLOSED; }, 5000));
}

TEST(CalibrationCall, RefusedOnADeviceThatIsNotOpen) {
  EXPECT_EQ(BDS_CalibrateDeviceForExploitation(-1), RC_INVALID_DEVICE_HANDLE);
  EXPECT_EQ(BDS_CalibrateDeviceForExploitation(BDS_MAX_DEVICES), RC_INVALID_DEVICE_HANDLE);
  EXPECT_EQ(BDS_CalibrateDeviceCallback(-1, nullptr, nullptr, nullptr, nullptr),
            RC_INVALID_DEVICE_HANDLE);
}
}  // namespace
