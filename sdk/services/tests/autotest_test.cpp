// The autotest: its counts over a stream with gaps, and the checks before it opens.
#include <gtest/gtest.h>

#include <thread>

#include "BDS_Halcore.h"
#include "BDS_ManufacturingContainer.h"
#include "BDS_SDKServices.h"
#include "halcore_test_support.h"

namespace {
// The three totals as plain integers, so that one comparison covers a whole run and a failure
// prints them together.
struct Counts {
  int m_received, m_lost, m_gaps;
  bool operator==(const Counts& o) const {
    return m_received == o.m_received && m_lost == o.m_lost && m_gaps == o.m_gaps;
  }
};
std::ostream& operator<<(std::ostream& o, const Counts& c) {
  return o << c.m_received << " received, " << c.m_lost << " lost, " << c.m_gaps << " gaps";
}

// Feeds the callback one image per number, with no device or thread involved, and returns the
// totals it left in the state. Each call must return 0, also when the state is marked as not
// running.
Counts countImages(const std::vector<uint32_t>& i_numbers, bool i_running = true) {
  // The struct gives its members no initial values, so each one is set here before the callback
  // reads it.
  BDS_AutotestState l_state;
  l_state.m_running = i_running ? 1 : 0;
  l_state.m_pauseMs = 0;
  l_state.m_imagesReceived = 0;
  l_state.m_imagesLost = 0;
  l_state.m_lastImageNumber = 0;
  l_state.m_gaps = 0;
  for (uint32_t l_number : i_numbers) {
    BDS_Image l_image = {};
    l_image.m_imageNumber = l_number;
    unsigned char l_action = AA_NONE;
    EXPECT_EQ(BDS_AutotestCallback(0, &l_image, nullptr, &l_action, &l_state), 0);
  }
  return {l_state.m_imagesReceived, l_state.m_imagesLost, l_state.m_gaps};
}

// Numbers missing between two neighbouring images count as lost, and each such jump is one gap. In
// 1, 3, 4, 10 the number 2 is lost, then 5 to 9, which makes 6 lost in 2 gaps.
TEST(AutotestCallback, CountsGapsInTheImageNumbers) {
  struct {
    std::vector<uint32_t> m_numbers;
    Counts m_counts;
  } const l_cases[] = {
      {{1, 2, 5, 6}, {4, 2, 1}},
      {{7}, {1, 0, 0}},  // the first image sets the start, whatever its number
      {{3, 4, 5}, {3, 0, 0}},
      {{1, 3, 4, 10}, {4, 6, 2}},
      {{0xFFFFFFFFu, 0}, {2, 0, 0}},  // the numbers wrap without a gap
  };
  for (const auto& l_case : l_cases)
    EXPECT_EQ(countImages(l_case.m_numbers), l_case.m_counts)
        << testing::PrintToString(l_case.m_numbers);
  EXPECT_EQ(countImages({1, 2, 5}, false), (Counts{0, 0, 0}));  // not yet running
}

// Runs the autotest against the fake device. The close in TearDown ignores its result, since some
// tests end with device 0 already closed.
class Autotest : public testing::Test {
 protected:
  void SetUp() override {
    halcore_test::useShortWaits();
    halcore_test::setSdkWait("DRAVIK_TEST_AUTOTEST_START_MS", "0");
    fake_cablet::reset(halcore_test::smallScanner(SI_SLAP_TOOL));
    halcore_test::streamSynced() = false;
  }
  void TearDown() override { BDS_CloseBiometricDevice(0); }
};

// Runs a whole autotest on a second thread, because the call returns only when the run is over and
// the frames have to be pushed while it is in progress.
TEST_F(Autotest, ReportsTheStreamItSaw) {
  const BDS_AutotestSettings l_settings = {1000, 0, 2};
  // Starts at -1 so that a count the autotest did not write cannot pass for a real one.
  BDS_AutotestReport l_report = {-1, -1, -1};
  int l_result = -1;
  std::thread l_test([&] { l_result = BDS_Autotest(0, &l_settings, &l_report); });
  // Frames 1, 2, 5 and 6 once the test runs.
  // The context is read only once the callback is seen installed, after the open wrote it.
  ASSERT_TRUE(dravik_test::eventually([] {
    if (BDS_GetDeviceSession(0)->m_liveCallback != BDS_AutotestCallback) return false;
    return static_cast<const BDS_AutotestState*>(BDS_GetProcessData(0)->m_setup.m_userContext)
               ->m_running == 1;
  }));
  EXPECT_EQ(BDS_GetProcessData(0)->m_settings.m_liveSamplingMode, 2);
  // Two frames numbered from 1, then two numbered from 5: the absent 3 and 4 are the 2 lost images
  // in 1 gap expected below.
  std::vector<std::vector<uint8_t>> l_chunks = fake_cablet::rawFrameChunks(32, 24, 1, 2, 0x40);
  std::vector<std::vector<uint8_t>> l_later =
      fake_cablet::rawFrameChunks(32, 24, 5, 2, 0x40, false);
  l_chunks.insert(l_chunks.end(), l_later.begin(), l_later.end());
  for (const std::vector<uint8_t>& l_chunk : l_chunks) fake_cablet::pushStream(l_chunk);
  // The other thread writes the result and the report through references, so neither may be read
  // before this join.
  l_test.join();
  EXPECT_EQ(l_result, RC_OK);
  EXPECT_EQ((Counts{l_report.m_imagesReceived, l_report.m_imagesLost, l_report.m_gaps}),
            (Counts{4, 2, 1}));
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_state, BD_CLOSED);
  EXPECT_TRUE(halcore_test::imageBuffersBalanced());
}

// Bad indexes and negative times must be refused without a single call to the fake device. A bad
// sampling mode is not listed here, because it is found only after the open.
TEST_F(Autotest, RefusesBeforeOpening) {
  BDS_AutotestReport l_report = {};
  const BDS_AutotestSettings l_good = {10, 0, 2};
  struct {
    int m_index;
    BDS_AutotestSettings m_settings;
    int m_result;
  } const l_cases[] = {
      {-1, l_good, RC_INVALID_DEVICE_INDEX},
      {8, l_good, RC_INVALID_DEVICE_INDEX},
      {0, {-1, 0, 2}, RC_INVALID_TIMEOUT},
      {0, {10, -5, 2}, RC_INVALID_TIMEOUT},
  };
  for (const auto& l_case : l_cases) {
    // Cleared for each case, so that a recorded call can be blamed on the case that made it.
    fake_cablet::clearCalls();
    EXPECT_EQ(BDS_Autotest(l_case.m_index, &l_case.m_settings, &l_report), l_case.m_result)
        << l_case.m_index;
    EXPECT_TRUE(fake_cablet::calls().empty()) << l_case.m_index;
  }
}

// The autotest closes only what it opened itself: a device the caller already had open stays open,
// while a failure after its own open must still end with the device closed.
TEST_F(Autotest, LeavesAnOpenDeviceOpenAndClosesAfterABadSamplingMode) {
  int l_handle = -1;
  ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, nullptr), RC_OK);
  BDS_AutotestReport l_report = {};
  const BDS_AutotestSettings l_good = {10, 0, 2};
  EXPECT_EQ(BDS_Autotest(0, &l_good, &l_report), RC_DEVICE_ALREADY_OPEN);
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_state, BD_OPEN);
  ASSERT_EQ(BDS_CloseBiometricDevice(0), RC_OK);

  // Mode 17 is one above the highest accepted mode, 16, and the setter that refuses it needs an
  // open device.
  const BDS_AutotestSettings l_badMode = {10, 0, 17};
  EXPECT_EQ(BDS_Autotest(0, &l_badMode, &l_report), RC_INVALID_SAMPLING_MODE);
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_state, BD_CLOSED);
}
}  // namespace
