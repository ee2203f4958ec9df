// The real transport on the emulated scanner: the open, stream and close cycle, repeated.
#include <gtest/gtest.h>

#include "BDS_Halcore.h"
#include "BDS_ManufacturingContainer.h"
#include "DravikEmulator.h"
#include "emulated_scanner_fixture.h"
#include "halcore_test_support.h"
#include "test_env.h"
#include "test_wait.h"

namespace {
std::atomic<int> g_i_liveFrames{0};

int countLive(int, BDS_Image* i_image, BDS_LiveProcessInfo*, unsigned char*, void* i_context) {
  if (i_image && i_image->m_imageData && i_context == &g_i_liveFrames) g_i_liveFrames++;
  return 0;
}

class EmulatedScanner : public dravik_test::EmulatedScannerTest {
 protected:
  // The tool sensor opens without calibration.
  EmulatedScanner() : EmulatedScannerTest({SI_SLAP_TOOL, 120}) {}

  // One cycle as the service drives it: stand-by open, stream, stop, close.
  void cycle() {
    int l_handle = -1;
    ASSERT_EQ(BDS_OpenDeviceStandBy(0, &l_handle, &g_i_liveFrames), RC_OK);
    EXPECT_EQ(g_s_processData[0].m_standBy, 1);
    g_s_deviceSessions[0].m_liveCallback = countLive;
    int l_before = g_i_liveFrames;
    ASSERT_EQ(BDS_StartAcq(l_handle), RC_OK);
    EXPECT_TRUE(dravik_test::eventually([&] { return g_i_liveFrames >= l_before + 2; }, 5000));
    EXPECT_EQ(BDS_StopAcq(l_handle), RC_OK);
    EXPECT_EQ(BDS_CloseDeviceStandBy(l_handle), RC_OK);
    EXPECT_EQ(g_s_deviceSessions[0].m_state, BD_CLOSED);
    EXPECT_TRUE(halcore_test::imageBuffersBalanced());
  }
};

TEST_F(EmulatedScanner, HundredCyclesLeaveNothingBehind) {
  cycle();
  const int l_threads = dravik_test::threadCount();
  for (int l_round = 1; l_round < 100 && !HasFailure(); l_round++) cycle();
  // A thread that has ended (joined or detached) stays listed until the kernel has finished
  // its exit, a moment that a loaded machine stretches.
  EXPECT_TRUE(dravik_test::eventually([&] { return dravik_test::threadCount() <= l_threads; }))
      << dravik_test::threadCount() << " threads against " << l_threads;
  EXPECT_FALSE(m_scanner->streaming());
}

// Runs EmulatedScanner.ChildOpen in a new process sharing our lock folder; its exit code.
int openInAnotherProcess() {
  return dravik_test::runCaseInChild(
      "EmulatedScanner.ChildOpen",
      {std::string("DRAVIK_TEST_PARENT_LOCK_DIR=") + getenv("DRAVIK_LOCK_DIR")});
}

TEST_F(EmulatedScanner, ChildOpen) {
  const char* l_parentLocks = getenv("DRAVIK_TEST_PARENT_LOCK_DIR");
  if (!l_parentLocks) GTEST_SKIP() << "runs only as the child of SecondProcessIsRefused";
  setenv("DRAVIK_LOCK_DIR", l_parentLocks, 1);
  int l_handle = -1;
  uint64_t l_start = GetTickCount64();
  int l_result = BDS_OpenBiometricDevice(0, &l_handle, nullptr);
  // The refusal comes after the (shortened) wait for the marker.
  bool l_waited = GetTickCount64() - l_start >= 150;
  _exit(l_result == RC_DEVICE_ALREADY_OPEN && l_waited ? 0 : 1);
}

TEST_F(EmulatedScanner, SecondProcessIsRefused) {
  if (getenv("DRAVIK_TEST_PARENT_LOCK_DIR")) GTEST_SKIP();
  int l_handle = -1;
  ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, nullptr), RC_OK);
  EXPECT_EQ(openInAnotherProcess(), 0);
  EXPECT_EQ(BDS_CloseBiometricDevice(l_handle), RC_OK);
}
}  // namespace
