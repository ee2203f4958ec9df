// A session of libhalcore.so on the emulated scanner with the real plug-ins: an open that
// calibrates, live frames, a direct image and a detected capture, then the statistics the
// library kept of them and the commands the scanner received.
#include <gtest/gtest.h>

#include <atomic>
#include <string.h>

#include "shipped_library_support.h"
#include "test_wait.h"

using shipped_library::allLedsOff;

namespace {
std::atomic<uint32_t> g_u_liveFrames{0};

// Live frames carry no detection result; detection frames do.
int countLiveFrames(int, BDS_Image*, BDS_LiveProcessInfo* i_info, unsigned char*, void*) {
  BDS_PresenceDetectionResult* l_result = nullptr;
  if (i_info) memcpy(&l_result, &i_info->m_bytes[1], sizeof(l_result));
  if (!l_result) g_u_liveFrames++;
  return 0;
}

// Words of the event record, by their byte offset.
uint32_t word(const BDS_EventRecord& i_record, int i_offset) {
  return i_record.m_words[i_offset / 4];
}

TEST(ShippedCapture, StatisticsCountWhatHappened) {
  shipped_library::Library l_library;
  // Empty glass for the calibration, the live frames and the direct image; then a hand.
  ASSERT_TRUE(l_library.load("sensor = 0x80\nscene = empty 12\nscene = fingers 4 100000"))
      << dlerror();
  auto l_open = SHIPPED_FUNCTION(l_library, BDS_OpenBiometricDevice);
  auto l_define = SHIPPED_FUNCTION(l_library, BDS_DefineLiveProcess);
  auto l_direct = SHIPPED_FUNCTION(l_library, BDS_GetDirectImage);
  auto l_detection = SHIPPED_FUNCTION(l_library, BDS_SetParametersForDetectionMode);
  auto l_detected = SHIPPED_FUNCTION(l_library, BDS_GetDetectedImage);
  auto l_free = SHIPPED_FUNCTION(l_library, BDS_FreeMemoryOfImage);
  auto l_statistics = SHIPPED_FUNCTION(l_library, BDS_GetCurrentStatistics);
  auto l_close = SHIPPED_FUNCTION(l_library, BDS_CloseBiometricDevice);
  ASSERT_TRUE(l_open && l_define && l_direct && l_detection && l_detected && l_free &&
              l_statistics && l_close);
  int l_handle = -1;
  ASSERT_EQ(l_open(0, &l_handle, nullptr), RC_OK);
  ASSERT_EQ(l_define(l_handle, countLiveFrames), RC_OK);
  ASSERT_TRUE(dravik_test::eventually([] { return g_u_liveFrames >= 2; }, 20000));

  BDS_Image l_image = {};
  ASSERT_EQ(l_direct(l_handle, 20000, &l_image), RC_OK);
  l_free(&l_image);
  const size_t l_beforeDetection = l_library.commands().size();
  ASSERT_EQ(l_detection(l_handle, 1, 4), RC_OK);
  BDS_PresenceDetectionResult l_result = {};
  int l_fingers = 0;
  ASSERT_EQ(l_detected(l_handle, 60000, &l_image, &l_result, &l_fingers), RC_OK);
  EXPECT_EQ(l_fingers, 4);
  l_free(&l_image);
  // The detection ended with every LED off, and sent nothing else.
  EXPECT_TRUE(l_library.waitForTail(l_beforeDetection, allLedsOff()));
  EXPECT_EQ(l_library.commands().size(), l_beforeDetection + allLedsOff().size());

  const uint32_t l_liveBefore = g_u_liveFrames;
  BDS_EventRecord l_record = {};
  ASSERT_EQ(l_statistics(l_handle, &l_record), RC_OK);
  const uint32_t l_liveAfter = g_u_liveFrames;
  EXPECT_EQ(word(l_record, 0), 0xBEEFBABEu);
  EXPECT_EQ(word(l_record, 4), 1u);
  // One direct frame made the direct image; the detection processed at least its four still
  // frames; nothing was rolled or signed.
  EXPECT_EQ(word(l_record, 68), 1u);
  EXPECT_GE(word(l_record, 72), 4u);
  EXPECT_EQ(word(l_record, 76), 0u);
  EXPECT_EQ(word(l_record, 80), 0u);
  EXPECT_EQ(word(l_record, 88), 1u);
  EXPECT_EQ(word(l_record, 92), 1u);
  EXPECT_EQ(word(l_record, 96), 0u);
  EXPECT_EQ(word(l_record, 100), 0u);
  // Every live frame shown to the callback was normalised first (the one under way may be
  // counted before the callback has it); the direct frame once; every detection frame went
  // through presence detection.
  EXPECT_GE(word(l_record, 108), l_liveBefore);
  EXPECT_LE(word(l_record, 108), l_liveAfter + 1);
  EXPECT_EQ(word(l_record, 112), 1u);
  EXPECT_EQ(word(l_record, 116), word(l_record, 72));
  EXPECT_EQ(word(l_record, 120), 0u);
  EXPECT_EQ(word(l_record, 124), 0u);
  // The calibration's raw frames were live frames too.
  EXPECT_GE(word(l_record, 64), word(l_record, 108) + 3);
  EXPECT_GE(word(l_record, 56),
            word(l_record, 60) + word(l_record, 64) + word(l_record, 68) + word(l_record, 72));
  EXPECT_EQ(word(l_record, 156), 0u);
  EXPECT_GE(word(l_record, 148), word(l_record, 152));

  const size_t l_beforeClose = l_library.commands().size();
  EXPECT_EQ(l_close(l_handle), RC_OK);
  EXPECT_TRUE(l_library.waitForTail(l_beforeClose, shipped_library::closeCommands()));
}
}  // namespace
