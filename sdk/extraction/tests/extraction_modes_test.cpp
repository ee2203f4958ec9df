// Frames streamed through the fake Cablet, processed by the extraction thread in each mode.
#include <gtest/gtest.h>

#include <mutex>

#include "BDS_Extraction.h"
#include "BDS_Halcore.h"
#include "BDS_ManufacturingContainer.h"
#include "halcore_test_support.h"

using halcore_test::feedFrames;

namespace {
const uint16_t g_u_rawWidth = 32;
const uint16_t g_u_rawHeight = 24;

// What the live callback saw; it runs on the extraction thread.
struct LiveRecord {
  // Guards all the fields below: the callback holds it for its whole run, and the test thread
  // takes it to read or reset them.
  std::mutex m_mutex;
  int m_calls = 0;
  uint32_t m_flags = 0;
  uint32_t m_width = 0;
  uint32_t m_height = 0;
  unsigned char m_firstPixel = 0;
  // The initial value differs from the states the tests expect, 0 and 2.
  unsigned char m_stateByte = 0xEE;
  int m_firstScore = -1;
  int m_stopAtCall = 0;  // answers AA_STOP_DTPR at this call
  void* m_context = nullptr;
};
// Global because the live callback is a plain function pointer and cannot carry a capture.
LiveRecord g_s_live;

int recordLive(int, BDS_Image* i_image, BDS_LiveProcessInfo* i_info, unsigned char* io_action,
               void* i_context) {
  std::lock_guard<std::mutex> l_lock(g_s_live.m_mutex);
  g_s_live.m_calls++;
  g_s_live.m_flags = i_image->m_processingFlags;
  g_s_live.m_width = i_image->m_width;
  g_s_live.m_height = i_image->m_height;
  g_s_live.m_firstPixel = i_image->m_imageData ? i_image->m_imageData[0] : 0;
  g_s_live.m_context = i_context;
  g_s_live.m_stateByte = i_info->m_bytes[0];
  // The result's address is packed from byte 1 on, unaligned, so it is copied out rather than
  // cast. It points to a local of the detection processing and is valid only during this call.
  // Live frames carry zeroed info, which gives a null pointer and a score of -1.
  BDS_PresenceDetectionResult* l_result = nullptr;
  memcpy(&l_result, &i_info->m_bytes[1], sizeof(l_result));
  g_s_live.m_firstScore = l_result ? l_result->m_fingerScore[0] : -1;
  EXPECT_EQ(*io_action, AA_NONE);
  // The call counter is raised before this comparison, so the default of 0 never matches and the
  // detection runs on.
  if (g_s_live.m_stopAtCall == g_s_live.m_calls) *io_action = AA_STOP_DTPR;
  return 0;
}

int liveCalls() {
  std::lock_guard<std::mutex> l_lock(g_s_live.m_mutex);
  return g_s_live.m_calls;
}

// Each test calls open() itself instead of relying on a SetUp, because the sensor kind differs
// between tests and some open the device more than once.
class Extraction : public testing::Test {
 protected:
  // Prepares the fakes before the device is opened, since the open already talks to them. Anything
  // a test changes in the fake engine must therefore be set after this call, or the reset wipes it
  // out.
  void open(uint8_t i_sensor) {
    halcore_test::useShortWaits();
    fake_cablet::reset(halcore_test::smallScanner(i_sensor));
    halcore_test::oriscaControl()->reset();
    halcore_test::streamSynced() = false;
    {
      // Only the counter and the stop request are reset; the other fields keep the last recorded
      // frame until the callback runs again.
      std::lock_guard<std::mutex> l_lock(g_s_live.m_mutex);
      g_s_live.m_calls = 0;
      g_s_live.m_stopAtCall = 0;
    }
    int l_handle = -1;
    // A failed assertion here leaves only open(); the test body still continues.
    ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, &m_context), RC_OK);
    // The flag is shared by the whole process, not kept per device: left at 1 by an earlier test,
    // it would make direct frames be ignored.
    g_i_directImageReady = 0;
  }
  // The buffer balance is checked after the close because several tests leave a final image with
  // the device. Tests that closed the device themselves close it a second time here.
  void TearDown() override {
    BDS_CloseBiometricDevice(0);
    EXPECT_TRUE(halcore_test::imageBuffersBalanced());
  }
  uint32_t statistic(int i_counter) { return g_s_processData[0].m_statistics[i_counter]; }
  bool waitSession(int i_slot) {
    return WaitForSingleObject(g_s_processData[0].m_events[i_slot], 3000) == WAIT_OBJECT_0;
  }
  int m_context = 0;
};

TEST_F(Extraction, DefaultCallbackGetsTheRawFrame) {
  open(SI_SLAP);
  ASSERT_TRUE(feedFrames(g_u_rawWidth, g_u_rawHeight, 3));
  // The live counter is raised before the callback runs, so once three images have reached the
  // callback the next check cannot be early. The default callback is served before any
  // normalisation, hence the zero below.
  EXPECT_TRUE(dravik_test::eventually([&] { return statistic(BDS_STAT_IMAGES_TO_CALLBACK) == 3; }));
  EXPECT_EQ(statistic(BDS_STAT_FRAMES_LIVE), 3u);
  EXPECT_EQ(halcore_test::oriscaControl()->m_normalize, 0);
}

// A manufactured scanner's live frames are normalised; the tool sensor's are copied raw.
TEST_F(Extraction, LiveFramesReachTheApplication) {
  // The width shows which path ran: the live image first takes the raw frame's header, width 32,
  // and only a successful normalisation replaces it with 4.
  struct {
    uint8_t m_sensor;
    int m_normalizeResult;
    uint32_t m_flags;
    uint32_t m_width;
    int m_pixel;  // -1: whatever the failed step left
  } const l_cases[] = {
      {SI_SLAP, 0, BDS_PF_LIVE | BDS_PF_NORMALIZED, 16 / 4, 0x77},
      {SI_SLAP, -64001, 0, g_u_rawWidth, -1},  // shown unnormalised
      {SI_SLAP_TOOL, 0, 0, g_u_rawWidth, 0x40},
  };
  for (const auto& l_case : l_cases) {
    open(l_case.m_sensor);
    halcore_test::oriscaControl()->m_normalizeResult = l_case.m_normalizeResult;
    g_s_deviceSessions[0].m_liveCallback = recordLive;
    ASSERT_TRUE(feedFrames(g_u_rawWidth, g_u_rawHeight, 2));
    // The recorded fields are read only after both calls, so they describe the second frame.
    ASSERT_TRUE(dravik_test::eventually([] { return liveCalls() == 2; }));
    {
      std::lock_guard<std::mutex> l_lock(g_s_live.m_mutex);
      EXPECT_EQ(g_s_live.m_flags, l_case.m_flags) << int(l_case.m_sensor);
      EXPECT_EQ(g_s_live.m_width, l_case.m_width) << int(l_case.m_sensor);
      if (l_case.m_pixel >= 0) {
        EXPECT_EQ(g_s_live.m_firstPixel, l_case.m_pixel);
      }
      EXPECT_EQ(g_s_live.m_stateByte, 0);
      EXPECT_EQ(g_s_live.m_context, &m_context);
    }
    BDS_CloseBiometricDevice(0);
  }
}

TEST_F(Extraction, FramesOfAnotherModeAreDropped) {
  open(SI_SLAP);
  // The mode check compares pixel counts, not shapes: 20 x 10 = 200 does not match the 32 x 24 =
  // 768 expected. The matching frame is queued last, so once it is counted as live both others
  // have been dropped.
  ASSERT_TRUE(feedFrames(20, 10, 2));
  ASSERT_TRUE(feedFrames(g_u_rawWidth, g_u_rawHeight, 1));
  EXPECT_TRUE(dravik_test::eventually([&] { return statistic(BDS_STAT_FRAMES_LIVE) == 1; }));
  EXPECT_EQ(statistic(BDS_STAT_FRAMES_OUT_OF_MODE), 2u);
  BDS_CloseBiometricDevice(0);
  // Device mode 0 (not manufactured) takes every frame.
  open(0);
  ASSERT_TRUE(feedFrames(20, 10, 2));
  EXPECT_TRUE(dravik_test::eventually([&] { return statistic(BDS_STAT_FRAMES_LIVE) == 2; }));
  EXPECT_EQ(statistic(BDS_STAT_FRAMES_OUT_OF_MODE), 0u);
}

TEST_F(Extraction, DetectionEndsWhenTheFingersAreCaptured) {
  open(SI_SLAP);
  // The first frame below never reaches the detector, so its fifth frame is the fifth of the seven
  // fed next. The last two find the session closed at -1 and are not shown, which leaves five
  // calls.
  halcore_test::oriscaControl()->m_capturedAtFrame = 5;
  g_s_deviceSessions[0].m_liveCallback = recordLive;
  // Without a waiting getter detection frames are only counted.
  BDS_SetAcquisitionMode(0, AM_DETECTION);
  ASSERT_TRUE(feedFrames(g_u_rawWidth, g_u_rawHeight, 1));
  EXPECT_EQ(liveCalls(), 0);
  g_s_processData[0].m_detectionSession = 0;
  ASSERT_TRUE(feedFrames(g_u_rawWidth, g_u_rawHeight, 7));
  ASSERT_TRUE(waitSession(BDS_EVENT_SESSION));
  EXPECT_EQ(liveCalls(), 5);
  // The session is closed before the event is signalled, so this holds as soon as the wait
  // returns.
  EXPECT_EQ(g_s_processData[0].m_detectionSession, -1);
  const BDS_Image& l_final = g_s_processData[0].m_finalImage;
  EXPECT_EQ(l_final.m_width, 16u);
  EXPECT_EQ(l_final.m_height, 12u);
  // Masked because the final image adds its flags to those already in the frame's header.
  EXPECT_EQ(l_final.m_processingFlags & 0x0C, 0x0Cu);
  EXPECT_NE(l_final.m_imageData, nullptr);
  std::lock_guard<std::mutex> l_lock(g_s_live.m_mutex);
  EXPECT_EQ(g_s_live.m_stateByte, 0);  // captured
  EXPECT_EQ(g_s_live.m_firstScore, 40);
}

// What a getter that gives up does while the callback of the captured frame runs.
int giveUpDuringCallback(int i_handle, BDS_Image*, BDS_LiveProcessInfo* i_info, unsigned char*,
                         void*) {
  // State 0 marks the captured frame. Leaving the detection mode here makes BDS_CaptureStillWaited
  // answer false after the callback, before a final image is allocated.
  if (i_info->m_bytes[0] == 0) BDS_SetAcquisitionMode(i_handle, AM_LIVE);
  return 0;
}

TEST_F(Extraction, NoFinalImageForACaptureTheGetterGaveUp) {
  open(SI_SLAP);
  halcore_test::oriscaControl()->m_capturedAtFrame = 2;
  g_s_deviceSessions[0].m_liveCallback = giveUpDuringCallback;
  BDS_SetAcquisitionMode(0, AM_DETECTION);
  g_s_processData[0].m_detectionSession = 0;
  ASSERT_TRUE(feedFrames(g_u_rawWidth, g_u_rawHeight, 4));
  // Absence can only be shown by waiting a while. The later frames run as live frames, which touch
  // neither this event nor the final image.
  EXPECT_NE(WaitForSingleObject(g_s_processData[0].m_events[BDS_EVENT_SESSION], 300), WAIT_OBJECT_0);
  EXPECT_EQ(g_s_processData[0].m_finalImage.m_imageData, nullptr);
}

TEST_F(Extraction, LiveActionStopsTheDetection) {
  open(SI_SLAP);
  g_s_deviceSessions[0].m_liveCallback = recordLive;
  {
    std::lock_guard<std::mutex> l_lock(g_s_live.m_mutex);
    // The second frame still reports state 2, not captured, so only the callback's answer can end
    // the detection.
    g_s_live.m_stopAtCall = 2;
  }
  BDS_SetAcquisitionMode(0, AM_DETECTION);
  g_s_processData[0].m_detectionSession = 0;
  ASSERT_TRUE(feedFrames(g_u_rawWidth, g_u_rawHeight, 4));
  ASSERT_TRUE(waitSession(BDS_EVENT_STOP_CAPTURE));
  EXPECT_EQ(liveCalls(), 2);
  // One end of capture signals a single slot, so after the stop event no further wait is needed.
  EXPECT_NE(WaitForSingleObject(g_s_processData[0].m_events[BDS_EVENT_SESSION], 0), WAIT_OBJECT_0);
  std::lock_guard<std::mutex> l_lock(g_s_live.m_mutex);
  EXPECT_EQ(g_s_live.m_stateByte, 2);
}

TEST_F(Extraction, FailedDetectionFrameIsNotShown) {
  open(SI_SLAP);
  halcore_test::oriscaControl()->m_detectResult = -32001;
  g_s_deviceSessions[0].m_liveCallback = recordLive;
  BDS_SetAcquisitionMode(0, AM_DETECTION);
  g_s_processData[0].m_detectionSession = 0;
  ASSERT_TRUE(feedFrames(g_u_rawWidth, g_u_rawHeight, 3));
  EXPECT_EQ(liveCalls(), 0);
  // A failed frame does not end the capture: the session stays open and the next frame is tried.
  EXPECT_EQ(g_s_processData[0].m_detectionSession, 0);
}

TEST_F(Extraction, DirectImageIsProducedOnce) {
  open(SI_SLAP);
  BDS_SetAcquisitionMode(0, AM_DIRECT);
  ASSERT_TRUE(feedFrames(g_u_rawWidth, g_u_rawHeight, 3));
  ASSERT_TRUE(waitSession(BDS_EVENT_SESSION));
  EXPECT_EQ(statistic(BDS_STAT_FRAMES_DIRECT), 1u);  // later frames wait for the getter
  EXPECT_EQ(g_i_directImageReady, 1);
  const BDS_Image& l_final = g_s_processData[0].m_finalImage;
  EXPECT_EQ(l_final.m_processingFlags, BDS_PF_DIRECT | BDS_PF_NORMALIZED);
  EXPECT_EQ(l_final.m_imageData[0], 0x77);
  EXPECT_EQ(g_s_deviceSessions[0].m_pendingError, 0);
}

// A direct image whose normalisation failed is reported, not delivered as a success.
TEST_F(Extraction, FailedNormalisationOfADirectImageIsAnError) {
  open(SI_SLAP);
  halcore_test::oriscaControl()->m_normalizeResult = -16005;
  BDS_SetAcquisitionMode(0, AM_DIRECT);
  ASSERT_TRUE(feedFrames(g_u_rawWidth, g_u_rawHeight, 1));
  // The event is signalled on failure too, so that a waiting getter wakes and finds the pending
  // error instead of running into its timeout.
  ASSERT_TRUE(waitSession(BDS_EVENT_SESSION));
  EXPECT_EQ(g_s_processData[0].m_finalImage.m_processingFlags, 0u);
  EXPECT_EQ(BDS_TakePendingError(&g_s_deviceSessions[0]), IE_ICS_ERROR_NORMALIZE);
}

TEST_F(Extraction, RolledFingerImageComesAtThe201stFrame) {
  open(SI_SLAP);
  g_s_deviceSessions[0].m_liveCallback = recordLive;
  BDS_SetAcquisitionMode(0, AM_ROLLED_FINGER);
  g_s_processData[0].m_rolledSession = 0;
  g_s_processData[0].m_rolledFrames = 0;
  // The capture ends when the count exceeds 200: frame 200 gives 200 > 200, false, and frame 201
  // ends it. Frames 202 and 203 are no longer shown.
  ASSERT_TRUE(feedFrames(g_u_rawWidth, g_u_rawHeight, 200));
  EXPECT_NE(WaitForSingleObject(g_s_processData[0].m_events[BDS_EVENT_SESSION], 0), WAIT_OBJECT_0);
  ASSERT_TRUE(feedFrames(g_u_rawWidth, g_u_rawHeight, 3));
  ASSERT_TRUE(waitSession(BDS_EVENT_SESSION));
  EXPECT_EQ(liveCalls(), 201);
  EXPECT_EQ(g_s_processData[0].m_rolledSession, -1);
  EXPECT_EQ(g_s_processData[0].m_finalImage.m_processingFlags & 0x14, 0x14u);
  // Nothing computes the rolled image: it is a blank page, not uninitialised memory.
  const BDS_Image& l_final = g_s_processData[0].m_finalImage;
  ASSERT_NE(l_final.m_imageData, nullptr);
  const size_t l_size = static_cast<size_t>(l_final.m_width) * l_final.m_height;
  ASSERT_GT(l_size, 0u);
  // Samples the page at a stride; the size check above guarantees that at least the first pixel is
  // tested.
  for (size_t i = 0; i < l_size; i += 997) ASSERT_EQ(l_final.m_imageData[i], 255) << i;
}

TEST_F(Extraction, ModeChangeWaitsForTheFrameInHand) {
  open(SI_SLAP);
  g_s_deviceSessions[0].m_liveCallback = recordLive;
  // Changes the mode, cycling through 1, 2 and 3, while a frame may be in processing. A frame may
  // fall out of the new mode, so the test counts none: it asks only that each change succeeds and
  // the stream drains.
  for (int i = 0; i < 20; i++) {
    fake_cablet::pushStream(
        fake_cablet::rawFrameChunks(g_u_rawWidth, g_u_rawHeight, 1000 + i, 1, 9, i == 0)[0]);
    EXPECT_EQ(BDS_SetDeviceMode(0, 1 + i % 3), RC_OK);
  }
  EXPECT_TRUE(fake_cablet::waitStreamDrained(3000));
}
}  // namespace
