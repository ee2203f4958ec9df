// An open that fails at any step leaves nothing open, held or allocated.
#include <gtest/gtest.h>

#include <functional>

#include "BDS_Halcore.h"
#include "BDS_ManufacturingContainer.h"
#include "BDS_OpenClose.h"
#include "halcore_test_support.h"

using fake_cablet::calls;

namespace {
// One way for an open to fail. m_inject alters the scanner model before the fake receives it; the
// cases that need an allocation failure or a planted error leave it empty and are recognised by
// name in the test body.
struct FailureCase {
  // Compared as text in LeavesNothingBehind, so renaming "calibration buffer", "live buffer" or
  // "pending error" here alone would leave that failure uninjected. It also supplies the test's
  // name.
  const char* m_name;
  std::function<void(fake_cablet::Scanner&)> m_inject;
  int m_expected;
};

// Fails the image allocations of one size.
std::atomic<size_t> g_z_failingSize{0};
void* failingAllocator(size_t i_size) {
  // Chosen by exact size: any other image buffer that happens to have the same size fails too, and
  // the rest come from malloc.
  return i_size == g_z_failingSize ? nullptr : malloc(i_size);
}

void failAllocation(size_t i_size) {
  // Stored before the hook is installed, so the hook's first call already sees the size.
  g_z_failingSize = i_size;
  BDS_imageSetAllocatorHook(failingAllocator);
}

void pendingErrorAtStart(int i_error) {
  // i_error is captured by value because the responder runs after this function has returned.
  fake_cablet::setResponder([i_error](const std::vector<uint8_t>& i_frame, uint8_t* o_answer) {
    // Plants the error while the open is still exchanging frames, then lets the model answer
    // normally. The exchange itself succeeds, so the open fails only if it looks at the pending
    // error afterwards.
    if (i_frame[0] == 0x30) BDS_GetDeviceSession(0)->m_pendingError = i_error;
    return fake_cablet::modelAnswer(i_frame, o_answer);
  });
}

class OpenFailure : public testing::TestWithParam<FailureCase> {
 protected:
  void SetUp() override {
    halcore_test::useShortWaits();
    // Clears the fake's counters, which are shared by the whole process, so the open and close
    // totals compared later belong to this case.
    halcore_test::oriscaControl()->reset();
    fake_cablet::Scanner l_scanner = halcore_test::smallScanner(SI_SLAP);
    GetParam().m_inject(l_scanner);
    fake_cablet::reset(l_scanner);
  }
  // The hook is process-wide; left in place it would make allocations fail in the tests that
  // follow.
  void TearDown() override { BDS_imageSetAllocatorHook(nullptr); }
};

TEST_P(OpenFailure, LeavesNothingBehind) {
  if (std::string(GetParam().m_name) == "calibration buffer")
    failAllocation(BDS_CALIBRATION_BUFFER_SIZE);
  if (std::string(GetParam().m_name) == "live buffer") failAllocation(BDS_LIVE_BUFFER_SIZE);
  if (std::string(GetParam().m_name) == "pending error") pendingErrorAtStart(IE_MEMORY_ERROR_11);
  int l_handle = -1;
  // Expected, not asserted: even with a wrong code the checks below still run and show what was
  // left behind.
  EXPECT_EQ(BDS_OpenBiometricDevice(0, &l_handle, nullptr), GetParam().m_expected);
  BDS_imageSetAllocatorHook(nullptr);

  EXPECT_EQ(BDS_GetDeviceSession(0)->m_state, BD_CLOSED);
  EXPECT_EQ(BDS_GetOpenRecord(0)->m_steps, 0);
  EXPECT_FALSE(fake_cablet::receptionRunning());
  // Equal counts fit every failing step: an open that stops before reaching Orisca gives 0 and 0,
  // a later one must have closed as often as it opened.
  EXPECT_EQ(halcore_test::oriscaControl()->m_open27, halcore_test::oriscaControl()->m_close27);
  EXPECT_EQ(halcore_test::oriscaControl()->m_openMode, halcore_test::oriscaControl()->m_closeMode);
  EXPECT_TRUE(halcore_test::imageBuffersBalanced());
  // Starts at a value that is neither 0 nor a plausible count, so the 0 below must have been
  // written by the call.
  int l_count = 7;
  EXPECT_EQ(BDS_QuantityOfBiometricDevices(&l_count), RC_INVALID_DEVICE_HANDLE);
  EXPECT_EQ(l_count, 0);
  // Every transport session opened was closed again, once.
  std::vector<std::string> l_calls = calls();
  EXPECT_EQ(std::count(l_calls.begin(), l_calls.end(), "open 0"),
            std::count(l_calls.begin(), l_calls.end(), "close 0"));

  // The marker is free again and a sound scanner opens.
  fake_cablet::reset(halcore_test::smallScanner(SI_SLAP));
  // For the "pending error" case this succeeds only if the reset above also dropped the responder
  // that plants the error.
  ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, nullptr), RC_OK);
  EXPECT_EQ(BDS_CloseBiometricDevice(0), RC_OK);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, OpenFailure,
    testing::Values(
        FailureCase{"no scanner", [](fake_cablet::Scanner& s) { s.m_deviceCount = 0; },
                    RC_INVALID_DEVICE_INDEX},
        FailureCase{"transport", [](fake_cablet::Scanner& s) { s.m_openResult = -1; },
                    RC_UNKNOWN_DEVICE},
        FailureCase{"self-test status", [](fake_cablet::Scanner& s) { s.m_autotestStatus = 3; },
                    RC_AUTOTEST_NOT_PASSED},
        FailureCase{"self-test report",
                    [](fake_cablet::Scanner& s) { s.m_autotestReport = 0x0001; },
                    RC_AUTOTEST_NOT_PASSED},
        FailureCase{"calibration buffer", [](fake_cablet::Scanner&) {}, IE_MEMORY_ERROR_30},
        FailureCase{"live buffer", [](fake_cablet::Scanner&) {}, IE_MEMORY_ERROR_31},
        FailureCase{"areas beyond the buffers",
                    [](fake_cablet::Scanner& s) {
                      // Only the raw area is wrong: 4000 x 4000 needs 16,000,000 bytes. Sensor,
                      // layout and the 120 calibration bytes stay as in smallScanner, so no other
                      // check can be the one that refuses.
                      s.m_containers[3] = halcore_test::manufacturingContainer(
                          SI_SLAP, 1, 120, {0, 0, 4000, 4000}, {0, 0, 16, 12});
                    },
                    RC_INVALID_DEVICE_RESPONSE},
        FailureCase{"pending error", [](fake_cablet::Scanner&) {}, IE_MEMORY_ERROR_11},
        FailureCase{"unplugged", [](fake_cablet::Scanner& s) { s.m_pluggedStatus = 2; },
                    RC_DEVICE_WAS_UNPLUGGED}),
    [](const testing::TestParamInfo<FailureCase>& i_info) {
      // GoogleTest accepts only letters, digits and underscores here, so "self-test status"
      // becomes "self_test_status". Names must still differ after this replacement.
      std::string l_name = i_info.param.m_name;
      for (char& c : l_name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return l_name;
    });

// Unlike OpenFailure, the scanner is sound and nothing is open when a test starts. TearDown closes
// whatever a test left open and ignores the result, as most have closed already.
class OpenChecks : public testing::Test {
 protected:
  void SetUp() override {
    halcore_test::useShortWaits();
    fake_cablet::reset(halcore_test::smallScanner(SI_SLAP_TOOL));
  }
  void TearDown() override { BDS_CloseBiometricDevice(0); }
};

TEST_F(OpenChecks, IndexOutsideTheEnumerationIsRefused) {
  int l_handle = -1;
  EXPECT_EQ(BDS_OpenBiometricDevice(-1, &l_handle, nullptr), RC_INVALID_DEVICE_INDEX);
  EXPECT_TRUE(calls().empty());  // refused before any enumeration
  EXPECT_EQ(BDS_OpenBiometricDevice(8, &l_handle, nullptr), RC_INVALID_DEVICE_INDEX);
  EXPECT_TRUE(calls().empty());
  // Before an enumeration the count is 0 and index 0 passes the first check.
  fake_cablet::scanner().m_deviceCount = 0;
  EXPECT_EQ(BDS_OpenBiometricDevice(0, &l_handle, nullptr), RC_INVALID_DEVICE_INDEX);
  const std::vector<std::string> l_enumerated = {"enumerate"};
  // The log ends at the enumeration: index 0 is refused once the count is known to be 0, before
  // any transport session is opened.
  EXPECT_EQ(calls(), l_enumerated);
}

// A second open in this process touches nothing of the open device.
TEST_F(OpenChecks, SecondOpenIsRefusedAndLeavesTheDeviceAlone) {
  int l_handle = -1;
  ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, nullptr), RC_OK);
  fake_cablet::clearCalls();
  EXPECT_EQ(BDS_OpenBiometricDevice(0, &l_handle, nullptr), RC_DEVICE_ALREADY_OPEN);
  EXPECT_EQ(BDS_OpenAdministrationDevice(0, &l_handle), RC_DEVICE_ALREADY_OPEN);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_state, BD_OPEN);
  int l_count = 0;
  EXPECT_EQ(BDS_QuantityOfBiometricDevices(&l_count), RC_OK);
  EXPECT_EQ(l_count, 1);
  // A mode change still works, so the refused opens did not damage the first session.
  EXPECT_EQ(BDS_SetDeviceMode(0, 2), RC_OK);
  EXPECT_EQ(BDS_CloseBiometricDevice(0), RC_OK);
}

// Application, plug handler and broken-device thread may close at once: one close runs.
TEST_F(OpenChecks, ConcurrentClosesRunOnce) {
  int l_handle = -1;
  for (int l_round = 0; l_round < 5; l_round++) {
    ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, nullptr), RC_OK);
    fake_cablet::clearCalls();
    std::atomic<int> l_succeeded{0};
    std::vector<std::thread> l_threads;
    for (int i = 0; i < 3; i++)
      l_threads.emplace_back([&, i] {
        int l_result = i == 1 ? BDS_CloseUnpluggedDevice(0) : BDS_CloseBiometricDevice(0);
        if (l_result == RC_OK) l_succeeded++;
      });
    // Joined before the results are read, and before l_threads goes out of scope, since destroying
    // a joinable std::thread ends the program.
    for (std::thread& l_thread : l_threads) l_thread.join();
    EXPECT_EQ(l_succeeded, 1);
    std::vector<std::string> l_calls = calls();
    // Checked besides the return codes: a losing thread could report an error and still have
    // closed the transport a second time.
    EXPECT_EQ(std::count(l_calls.begin(), l_calls.end(), "close 0"), 1);
    EXPECT_EQ(BDS_GetDeviceSession(0)->m_state, BD_CLOSED);
  }
}

TEST_F(OpenChecks, OversizedCalibrationBlockIsNotRead) {
  fake_cablet::scanner().m_containers[3] =
      halcore_test::manufacturingContainer(SI_SLAP_TOOL, 1, 20000, {0, 0, 32, 24}, {0, 0, 16, 12});
  int l_handle = -1;
  ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, nullptr), RC_OK);
  for (const std::string& l_call : calls())
    EXPECT_EQ(l_call.find("ilv 10 04 05"), std::string::npos);
  // The open goes on without the block, and a size of 0 records that no calibration was loaded.
  // The announced length of 20000 does not reach the stored size.
  EXPECT_EQ(BDS_GetProcessData(0)->m_setup.m_calibrationParameters.m_size, 0);
}

TEST_F(OpenChecks, PatternImageLayout) {
  std::vector<uint8_t> l_container =
      halcore_test::manufacturingContainer(SI_SLAP_TOOL, 2, 999, {0, 0, 32, 24}, {0, 0, 16, 12});
  // The three areas end at byte 51 (4 + 3 x 16 = 52), so these bytes lie behind them. Layout 2
  // takes its calibration size from byte 54, giving 60, and not from the 999 in the length field.
  l_container[52] = 1;
  l_container[53] = 0x9D;
  l_container[54] = 60;
  fake_cablet::scanner().m_containers[3] = l_container;
  int l_handle = -1;
  ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, nullptr), RC_OK);
  EXPECT_EQ(BDS_GetProcessData(0)->m_setup.m_calibrationParameters.m_size, 60);
  const BDS_Image* l_pattern = BDS_GetProcessData(0)->m_setup.m_patternImage;
  ASSERT_NE(l_pattern, nullptr);
  EXPECT_EQ(l_pattern->m_width, 32u);
  EXPECT_EQ(l_pattern->m_height, 24u);
  // The last of the 768 pixels has the value of byte 53, so the fill reaches the end of the image.
  EXPECT_EQ(l_pattern->m_imageData[32 * 24 - 1], 0x9D);
  EXPECT_EQ(BDS_CloseBiometricDevice(0), RC_OK);
  // Fetched again from the process data, because l_pattern must not be used once the close has
  // released the image.
  EXPECT_EQ(BDS_GetProcessData(0)->m_setup.m_patternImage, nullptr);
  EXPECT_TRUE(halcore_test::imageBuffersBalanced());
}
}  // namespace
