// Image getters on an open device of the fake Cablet and the fake Orisca: frames are streamed
// while a getter waits on its own thread.
#include <gtest/gtest.h>

#include <string.h>

#include <future>
#include <mutex>

#include "BDS_Binding.h"
#include "BDS_Extraction.h"
#include "BDS_Halcore.h"
#include "BDS_ImageCounters.h"
#include "BDS_ImageFile.h"
#include "BDS_ManufacturingContainer.h"
#include "halcore_test_support.h"

using halcore_test::feedFrames;

namespace {
// The raw and output sizes differ so that a test can tell a raw frame (32 x 24) from a normalised
// image (16 x 12) by its dimensions alone.
const uint16_t g_u_rawWidth = 32;
const uint16_t g_u_rawHeight = 24;
const uint32_t g_u_outputWidth = 16;
const uint32_t g_u_outputHeight = 12;

// The detection frame, counted from 1, at which stopLive asks for the stop. With 0 it asks for
// none, since the count is already 1 when it is first compared.
std::atomic<int> g_i_stopAtCall{0};
std::atomic<int> g_i_liveCalls{0};

// Counts detection frames only: once the getter is back in live mode, live frames reach the
// same callback (their information record carries no result).
int stopLive(int, BDS_Image*, BDS_LiveProcessInfo* i_info, unsigned char* io_action, void*) {
  // The record holds a pointer to the result from byte 1 on, which need not be aligned for a
  // pointer, so its bytes are copied out instead of being read through a cast.
  BDS_PresenceDetectionResult* l_result = nullptr;
  memcpy(&l_result, &i_info->m_bytes[1], sizeof(l_result));
  if (!l_result) return 0;
  if (++g_i_liveCalls == g_i_stopAtCall) *io_action = AA_STOP_DTPR;
  return 0;
}

// What one getter call left behind. The -1 values show an output that the getter did not write, as
// 0 is a valid finger count, information value and return code.
struct Capture {
  int m_result = -1;
  BDS_Image m_image = {};
  BDS_PresenceDetectionResult m_presence = {};
  int m_fingers = -1;
  int m_info = -1;
};

// An image of size zero passes as white because the loop does not run, so the tests first assert
// that there are pixels.
bool allWhite(const BDS_Image& i_image) {
  const uint64_t l_size = static_cast<uint64_t>(i_image.m_width) * i_image.m_height;
  for (uint64_t i = 0; i < l_size; i++)
    if (i_image.m_imageData[i] != 255) return false;
  return true;
}

class Getters : public testing::Test {
 protected:
  // Resets both fakes and the counters before the device is opened, so that the opening already
  // meets the scanner asked for. An i_sensor of 0 gives a scanner that is not manufactured. The
  // tests then use handle 0 directly.
  void open(uint8_t i_sensor) {
    halcore_test::useShortWaits();
    fake_cablet::reset(halcore_test::smallScanner(i_sensor));
    halcore_test::oriscaControl()->reset();
    halcore_test::streamSynced() = false;
    g_i_stopAtCall = 0;
    g_i_liveCalls = 0;
    int l_handle = -1;
    ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, nullptr), RC_OK);
  }
  void TearDown() override {
    // Closed before the buffers are balanced, so that the check sees the state after the device is
    // gone. A test must release the images it was handed, or the balance fails here.
    BDS_CloseBiometricDevice(0);
    g_i_reservedServices = 0;
    EXPECT_TRUE(halcore_test::imageBuffersBalanced());
  }
  FakeOriscaControl* orisca() { return halcore_test::oriscaControl(); }

  // Runs i_getter on its own thread; once the device is in i_mode, streams frames until the
  // getter returns (at most i_frames).
  Capture run(const std::function<int(Capture&)>& i_getter, int i_mode, int i_frames) {
    Capture l_capture;
    // The getter writes into l_capture by reference from its own thread, so run must not return
    // before l_done.get() has seen that thread finish.
    std::future<int> l_done = std::async(std::launch::async, [&] { return i_getter(l_capture); });
    // Frames sent before the mode change would not belong to the capture. A getter that has
    // already returned also ends this wait, since one that refuses its arguments may leave the
    // mode as it was.
    EXPECT_TRUE(dravik_test::eventually([&] {
      return BDS_GetProcessData(0)->m_settings.m_acquisitionMode == i_mode ||
             l_done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));
    for (int i = 0; i < i_frames; i++) {
      if (l_done.wait_for(std::chrono::seconds(0)) == std::future_status::ready) break;
      if (!feedFrames(g_u_rawWidth, g_u_rawHeight, 1)) break;
    }
    // When the frames run out first, this blocks until the getter ends by itself, normally on its
    // time-out.
    l_capture.m_result = l_done.get();
    return l_capture;
  }
  static Capture direct(unsigned i_timeoutMs, int i_frames, Getters* i_self) {
    return i_self->run(
        [i_timeoutMs](Capture& c) { return BDS_GetDirectImage(0, i_timeoutMs, &c.m_image); },
        AM_DIRECT, i_frames);
  }
  // A time-out of 0 means no limit for this getter, unlike the direct one, where 0 does not wait
  // at all.
  Capture detected(int i_timeoutMs, int i_frames) {
    return run(
        [i_timeoutMs](Capture& c) {
          return BDS_GetDetectedImage(0, i_timeoutMs, &c.m_image, &c.m_presence, &c.m_fingers);
        },
        AM_DETECTION, i_frames);
  }
};

// The whole successful path: a 32 x 24 frame comes back as 16 x 12, sealed and counted, with the
// device in live mode again and the pixels owned by the caller.
TEST_F(Getters, DirectImageIsNormalisedSealedAndCounted) {
  open(SI_SLAP);
  Capture l_capture = direct(3000, 3, this);
  ASSERT_EQ(l_capture.m_result, RC_OK);
  EXPECT_EQ(l_capture.m_image.m_width, g_u_outputWidth);
  EXPECT_EQ(l_capture.m_image.m_height, g_u_outputHeight);
  EXPECT_EQ(l_capture.m_image.m_processingFlags, BDS_PF_DIRECT | BDS_PF_NORMALIZED);
  // This value comes from the fake Orisca; a raw frame would show the streamed grey 0x40 instead.
  EXPECT_EQ(l_capture.m_image.m_imageData[0], 0x77);
  EXPECT_EQ(BDS_VerifyImage(&l_capture.m_image), RC_OK);
  // Counted per delivered image, not per frame: up to three frames are streamed and the counter
  // still reads 1.
  EXPECT_EQ(BDS_GetProcessData(0)->m_statistics[BDS_STAT_IMAGES_DIRECT], 1u);
  EXPECT_EQ(BDS_GetProcessData(0)->m_settings.m_acquisitionMode, AM_LIVE);
  EXPECT_EQ(BDS_GetProcessData(0)->m_output.m_finalImage.m_imageData, nullptr);  // the caller's now
  EXPECT_EQ(BDS_FreeMemoryOfImage(&l_capture.m_image), RC_OK);
  EXPECT_EQ(l_capture.m_image.m_imageData, nullptr);
  EXPECT_EQ(BDS_FreeMemoryOfImage(&l_capture.m_image), RC_OK);  // nothing left to release
}

TEST_F(Getters, DirectImageOfAScannerNotManufacturedIsTheRawFrame) {
  // Sensor 0 makes the scanner one that is not manufactured, which the direct getter accepts. The
  // size and grey below are those of the streamed frame, so no normalisation took place.
  open(0);
  Capture l_capture = direct(3000, 3, this);
  ASSERT_EQ(l_capture.m_result, RC_OK);
  EXPECT_EQ(l_capture.m_image.m_width, g_u_rawWidth);
  EXPECT_EQ(l_capture.m_image.m_height, g_u_rawHeight);
  EXPECT_EQ(l_capture.m_image.m_imageData[0], 0x40);  // the streamed grey
  EXPECT_EQ(l_capture.m_image.m_processingFlags & BDS_PF_BACKGROUND_CANCELLATION, 0u);
  BDS_FreeMemoryOfImage(&l_capture.m_image);
}

TEST_F(Getters, CancellationsMarkTheDeliveredImage) {
  open(SI_SLAP);
  BDS_ProcessParameters l_parameters = {2, 2, 1};
  ASSERT_EQ(BDS_SetProcessParameters(0, &l_parameters), RC_OK);
  Capture l_capture = direct(3000, 3, this);
  ASSERT_EQ(l_capture.m_result, RC_OK);
  // The whole flag word is compared, so an extra flag fails the test as well as a missing one. The
  // seal checked next must hold for the image with its cancellation flags already set.
  EXPECT_EQ(l_capture.m_image.m_processingFlags, BDS_PF_DIRECT | BDS_PF_NORMALIZED |
                                                     BDS_PF_BACKGROUND_CANCELLATION |
                                                     BDS_PF_FLARE_CANCELLATION);
  EXPECT_EQ(BDS_VerifyImage(&l_capture.m_image), RC_OK);
  BDS_FreeMemoryOfImage(&l_capture.m_image);
}

// Arguments and device states each getter refuses before it captures anything.
TEST_F(Getters, RefusalsBeforeTheCapture) {
  open(SI_SLAP);
  // Shared by all the cases: a refusal must leave it without pixels, which the loop checks after
  // each call.
  BDS_Image l_image = {};
  BDS_PresenceDetectionResult l_presence;
  int l_count = 0;
  // The calls are stored as lambdas and run in the loop below, in table order. The 300001 ms cases
  // lie one above the longest time-out accepted, 300000 ms.
  struct {
    const char* m_name;
    std::function<int()> m_call;
    int m_result;
  } const l_cases[] = {
      {"direct handle -1", [&] { return BDS_GetDirectImage(-1, 10, &l_image); },
       RC_INVALID_DEVICE_HANDLE},
      {"direct handle 1", [&] { return BDS_GetDirectImage(1, 10, &l_image); },
       RC_INVALID_DEVICE_HANDLE},
      {"direct 300001 ms", [&] { return BDS_GetDirectImage(0, 300001, &l_image); },
       RC_INVALID_TIMEOUT},
      {"direct no record", [&] { return BDS_GetDirectImage(0, 10, nullptr); },
       RC_IMAGE_CANNOT_BE_PROCESSED},
      {"detected handle 8",
       [&] { return BDS_GetDetectedImage(8, 10, &l_image, &l_presence, &l_count); },
       RC_INVALID_DEVICE_HANDLE},
      // The default detection mode 0 is refused by Orisca.
      {"detected mode 0",
       [&] { return BDS_GetDetectedImage(0, 10, &l_image, &l_presence, &l_count); },
       RC_PRESENCE_DETECTION_PROBLEM},
      {"rolled 300001 ms",
       [&] {
         int i;
         return BDS_GetRolledFingerImage(0, 300001, &l_image, &i);
       },
       RC_INVALID_TIMEOUT},
      {"signature handle -1",
       [&] {
         int i;
         return BDS_GetSignature(-1, 10, &l_image, &i);
       },
       RC_INVALID_DEVICE_HANDLE},
      // As without Forgeon (which a build may place where Halcore finds it).
      {"filtered unreserved",
       [&] {
         // Set inside the call so that the refusal comes from the missing services: the handle and
         // time-out passed here are valid ones.
         g_i_reservedServices = 0;
         return BDS_GetDirectFilteredImage(0, 10, &l_image);
       },
       ERROR_UNAVAILABLE_SERVICE},
      {"live callback handle 3", [&] { return BDS_DefineLiveProcess(3, stopLive); },
       RC_INVALID_DEVICE_HANDLE},
      {"unplugged callback handle -2",
       [&] { return BDS_DefineDeviceUnpluggedProcess(-2, nullptr); }, RC_INVALID_DEVICE_HANDLE},
  };
  for (const auto& l_case : l_cases) {
    EXPECT_EQ(l_case.m_call(), l_case.m_result) << l_case.m_name;
    // Looks at device 0 even for the cases with another handle: a refused call must not leave it
    // in a capture mode.
    EXPECT_EQ(BDS_GetProcessData(0)->m_settings.m_acquisitionMode, AM_LIVE) << l_case.m_name;
    EXPECT_EQ(l_image.m_imageData, nullptr) << l_case.m_name;
  }
  // With the services on, the filtered getter gets as far as its handle check. The values -1 and
  // BDS_MAX_DEVICES are the nearest ones outside the table on either side.
  g_i_reservedServices = 1;
  EXPECT_EQ(BDS_GetDirectFilteredImage(-1, 10, &l_image), RC_INVALID_DEVICE_HANDLE);
  EXPECT_EQ(BDS_GetDirectFilteredImage(BDS_MAX_DEVICES, 10, &l_image), RC_INVALID_DEVICE_HANDLE);
  EXPECT_FALSE(BDS_IsFingerFilteringActivated(-1));
  EXPECT_FALSE(BDS_IsFingerFilteringActivated(BDS_MAX_DEVICES));
  // Written straight into the device table, as the getter only reads this byte, and put back to 0
  // afterwards.
  BDS_GetProcessData(0)->m_settings.m_fingerFiltering = 1;
  EXPECT_TRUE(BDS_IsFingerFilteringActivated(0));
  BDS_GetProcessData(0)->m_settings.m_fingerFiltering = 0;
}

TEST_F(Getters, ScannerNotManufacturedGivesOnlyDirectImages) {
  // The same device state as in the raw frame test above, where the direct getter succeeds; here
  // the other getters and both callback definitions must refuse it.
  open(0);
  BDS_Image l_image = {};
  BDS_PresenceDetectionResult l_presence;
  int l_value = 0;
  EXPECT_EQ(BDS_GetDetectedImage(0, 10, &l_image, &l_presence, &l_value),
            RC_DEVICE_NOT_MANUFACTURED);
  EXPECT_EQ(BDS_GetRolledFingerImage(0, 10, &l_image, &l_value), RC_DEVICE_NOT_MANUFACTURED);
  EXPECT_EQ(BDS_GetSignature(0, 10, &l_image, &l_value), RC_DEVICE_NOT_MANUFACTURED);
  EXPECT_EQ(BDS_DefineLiveProcess(0, stopLive), RC_DEVICE_NOT_MANUFACTURED);
  EXPECT_EQ(BDS_DefineDeviceUnpluggedProcess(0, nullptr), RC_DEVICE_NOT_MANUFACTURED);
}

// Captures that end without their image: nothing is sealed or counted, the device is back in
// live mode, and what the caller holds is white pixels or no image.
TEST_F(Getters, FailedCapturesHandOverNoImage) {
  // Plugged status 1 goes with the time-outs and 2 with the unplugged device. The 100000 ms of the
  // last case are never waited for: the call must end early, on the plugged status.
  struct {
    const char* m_name;
    int m_pluggedStatus;
    unsigned m_timeoutMs;
    int m_result;
  } const l_cases[] = {
      {"time-out 0", 1, 0, RC_END_ON_TIMEOUT},
      {"time-out", 1, 250, RC_END_ON_TIMEOUT},
      {"unplugged", 2, 100000, RC_DEVICE_WAS_UNPLUGGED},
  };
  for (const auto& l_case : l_cases) {
    open(SI_SLAP);
    fake_cablet::scanner().m_pluggedStatus = l_case.m_pluggedStatus;
    BDS_Image l_image = {};
    BDS_PresenceDetectionResult l_presence;
    int l_fingers = 0;
    // Bounds the direct call to 2 s, which for the unplugged case proves that the wait stopped
    // long before its 100 s were over.
    uint64_t l_start = GetTickCount64();
    EXPECT_EQ(BDS_GetDirectImage(0, l_case.m_timeoutMs, &l_image), l_case.m_result)
        << l_case.m_name;
    EXPECT_LT(GetTickCount64() - l_start, 2000u) << l_case.m_name;
    EXPECT_EQ(l_image.m_imageData, nullptr) << l_case.m_name;
    EXPECT_EQ(l_image.m_width, 0u) << l_case.m_name;
    // Needed for each newly opened device: in the default detection mode 0 the detected getter
    // would be refused before its wait, with another code.
    ASSERT_EQ(BDS_SetParametersForDetectionMode(0, 1, 4), RC_OK);
    // The detected getter takes 0 as no limit and would not come back without a frame, so the zero
    // case gives it 200 ms instead.
    EXPECT_EQ(
        BDS_GetDetectedImage(0, static_cast<int>(l_case.m_timeoutMs ? l_case.m_timeoutMs : 200),
                             &l_image, &l_presence, &l_fingers),
        l_case.m_result)
        << l_case.m_name;
    EXPECT_EQ(l_image.m_imageData, nullptr) << l_case.m_name;
    EXPECT_EQ(orisca()->m_closeDetection, 1) << l_case.m_name;  // closed on a white image
    // The rolled-finger wait does not look at the plugged status: a short time-out ends it.
    int l_info = 0;
    EXPECT_EQ(BDS_GetRolledFingerImage(0, l_case.m_timeoutMs ? 50 : 0, &l_image, &l_info),
              RC_END_ON_TIMEOUT)
        << l_case.m_name;
    // Mode 1 is the slap area: the rolled-finger getter changes the area and has to change it back
    // after a time-out too.
    EXPECT_EQ(BDS_GetProcessData(0)->m_settings.m_deviceMode, 1) << l_case.m_name;
    EXPECT_EQ(BDS_GetProcessData(0)->m_settings.m_acquisitionMode, AM_LIVE) << l_case.m_name;
    for (int l_counter : {BDS_STAT_IMAGES_DIRECT, BDS_STAT_IMAGES_DETECTED, BDS_STAT_IMAGES_ROLLED})
      EXPECT_EQ(BDS_GetProcessData(0)->m_statistics[l_counter], 0u) << l_case.m_name;
    // Plugged again before the close, so that closing the device does not depend on the case. Each
    // round opens its own device and therefore closes it here, ahead of TearDown.
    fake_cablet::scanner().m_pluggedStatus = 1;
    BDS_CloseBiometricDevice(0);
  }
}

TEST_F(Getters, DirectImageThatFailedItsNormalisationIsNotDelivered) {
  open(SI_SLAP);
  // The frame arrives and ends the wait, but its normalisation fails. The getter then finds the
  // pending error, returns it and hands over the buffer filled with 255, not counted as an image.
  orisca()->m_normalizeResult = -16001;
  Capture l_capture = direct(3000, 3, this);
  EXPECT_EQ(l_capture.m_result, IE_ICS_ERROR_NORMALIZE);
  ASSERT_NE(l_capture.m_image.m_imageData, nullptr);
  EXPECT_TRUE(allWhite(l_capture.m_image));
  EXPECT_EQ(BDS_GetProcessData(0)->m_statistics[BDS_STAT_IMAGES_DIRECT], 0u);
  BDS_FreeMemoryOfImage(&l_capture.m_image);
}

TEST_F(Getters, StopByTheBrokenDeviceCloseGivesBrokenDevice) {
  open(SI_SLAP);
  // The getters run on the test's own thread here and the stop comes from a second one, which
  // needs this id to see when the getter has gone to sleep.
  const pid_t l_getterThread = dravik_test::threadId();
  for (int l_getter = 0; l_getter < 2; l_getter++) {
    std::thread l_breaker([=] {
      // The stop comes while the getter waits for its image.
      dravik_test::eventually([=] {
        // Both conditions matter: the direct getter clears the stop event just before it leaves
        // live mode, so a stop set earlier would be lost and the call would run into its 5000 ms
        // time-out.
        return BDS_GetProcessData(0)->m_settings.m_acquisitionMode != AM_LIVE &&
               dravik_test::threadAsleep(l_getterThread);
      });
      // Stored before the event is set: the woken getter reads the error to tell a broken device
      // from another stop, and would otherwise return RC_END_ON_TIMEOUT.
      BDS_GetDeviceSession(0)->m_pendingError = IE_USB_READ_TIMEOUT;
      SetEvent(BDS_GetProcessData(0)->m_setup.m_events[BDS_EVENT_STOP_CAPTURE]);
    });
    BDS_Image l_image = {};
    BDS_PresenceDetectionResult l_presence;
    int l_fingers = 0;
    if (l_getter == 0) {
      // The direct getter goes back to live mode even after a stop, while the detected one below
      // stays in its mode.
      EXPECT_EQ(BDS_GetDirectImage(0, 5000, &l_image), RC_BROKEN_DEVICE);
      EXPECT_EQ(BDS_GetProcessData(0)->m_settings.m_acquisitionMode, AM_LIVE);
    } else {
      ASSERT_EQ(BDS_SetParametersForDetectionMode(0, 1, 4), RC_OK);
      EXPECT_EQ(BDS_GetDetectedImage(0, 5000, &l_image, &l_presence, &l_fingers), RC_BROKEN_DEVICE);
      // Left as it is for the broken-device close.
      EXPECT_EQ(BDS_GetProcessData(0)->m_settings.m_acquisitionMode, AM_DETECTION);
      EXPECT_EQ(orisca()->m_closeDetection, 0);
      // The getter left the detection mode on, so the test ends it, as no broken-device close
      // follows here.
      BDS_SetAcquisitionMode(0, AM_LIVE);
    }
    l_breaker.join();
    EXPECT_EQ(l_image.m_imageData, nullptr);
    // BDS_CaptureFailure reads the error without taking it. Left in place, it would be returned by
    // the next getter before its capture began.
    BDS_GetDeviceSession(0)->m_pendingError = 0;
  }
}

TEST_F(Getters, DetectedImageCompletesWhenOriscaReportsCaptured) {
  open(SI_SLAP);
  ASSERT_EQ(BDS_SetParametersForDetectionMode(0, 5, 3), RC_OK);
  // Ten frames are offered and the fake reports the capture on the fourth, so m_detect must stop
  // at 4: no frame is given to the detection after that.
  orisca()->m_capturedAtFrame = 4;
  orisca()->m_fingersDetected = 3;
  Capture l_capture = detected(5000, 10);
  ASSERT_EQ(l_capture.m_result, RC_OK);
  EXPECT_EQ(orisca()->m_detect, 4);
  // The first argument of BDS_SetParametersForDetectionMode must reach Orisca unchanged. The value
  // 5 is used by no other test here, so one left over from elsewhere would show.
  EXPECT_EQ(orisca()->m_lastDetectionType, 5);
  EXPECT_EQ(l_capture.m_fingers, 3);
  EXPECT_EQ(l_capture.m_presence.m_state, 0);
  EXPECT_EQ(l_capture.m_presence.m_fingerScore[0], 40);
  EXPECT_EQ(l_capture.m_image.m_width, g_u_outputWidth);
  EXPECT_EQ(l_capture.m_image.m_height, g_u_outputHeight);
  EXPECT_EQ(l_capture.m_image.m_processingFlags & (BDS_PF_DETECTED | BDS_PF_NORMALIZED),
            BDS_PF_DETECTED | BDS_PF_NORMALIZED);
  EXPECT_EQ(l_capture.m_image.m_imageData[0], 0x77);  // written by Orisca's close
  EXPECT_EQ(BDS_VerifyImage(&l_capture.m_image), RC_OK);
  EXPECT_EQ(BDS_GetProcessData(0)->m_statistics[BDS_STAT_IMAGES_DETECTED], 1u);
  EXPECT_EQ(BDS_GetProcessData(0)->m_settings.m_acquisitionMode, AM_LIVE);
  BDS_FreeMemoryOfImage(&l_capture.m_image);
}

TEST_F(Getters, DetectedImageThatOriscaCouldNotWriteIsNotDelivered) {
  open(SI_SLAP);
  ASSERT_EQ(BDS_SetParametersForDetectionMode(0, 1, 4), RC_OK);
  orisca()->m_capturedAtFrame = 1;
  // The detection itself succeeds on the first frame; it is the writing of the image at its close
  // that fails. The caller gets the buffer whitened, and nothing is counted.
  orisca()->m_closeDetectionResult = -32003;
  Capture l_capture = detected(5000, 5);
  EXPECT_EQ(l_capture.m_result, RC_PRESENCE_DETECTION_PROBLEM);
  ASSERT_NE(l_capture.m_image.m_imageData, nullptr);
  EXPECT_TRUE(allWhite(l_capture.m_image));
  EXPECT_EQ(BDS_GetProcessData(0)->m_statistics[BDS_STAT_IMAGES_DETECTED], 0u);
  EXPECT_EQ(BDS_GetProcessData(0)->m_settings.m_acquisitionMode, AM_LIVE);
  BDS_FreeMemoryOfImage(&l_capture.m_image);
}

TEST_F(Getters, LiveCallbackStopsTheDetection) {
  open(SI_SLAP);
  ASSERT_EQ(BDS_SetParametersForDetectionMode(0, 1, 4), RC_OK);
  ASSERT_EQ(BDS_DefineLiveProcess(0, stopLive), RC_OK);
  // Without a time limit, only the callback can end this detection: it lets the first detection
  // frame pass and asks for the stop on the second.
  g_i_stopAtCall = 2;
  Capture l_capture = detected(0, 10);  // no time limit
  EXPECT_EQ(l_capture.m_result, RC_STOP_DTPR_BY_USER);
  // Still 2 although up to ten frames are streamed, so no detection frame reached the callback
  // after the stop.
  EXPECT_EQ(g_i_liveCalls, 2);
  // The image of the stopped detection is delivered sealed.
  ASSERT_NE(l_capture.m_image.m_imageData, nullptr);
  EXPECT_EQ(BDS_VerifyImage(&l_capture.m_image), RC_OK);
  // A stop by the user counts as a delivered image even though the return code is not RC_OK.
  EXPECT_EQ(BDS_GetProcessData(0)->m_statistics[BDS_STAT_IMAGES_DETECTED], 1u);
  EXPECT_EQ(BDS_GetProcessData(0)->m_settings.m_acquisitionMode, AM_LIVE);
  BDS_FreeMemoryOfImage(&l_capture.m_image);
}

TEST_F(Getters, RolledFingerImageAfterItsFramesThenBackToTheSlapArea) {
  open(SI_SLAP);
  // Opening the device has already opened a mode, so the two changes of area are counted from
  // here.
  const int l_opens = orisca()->m_openMode;
  Capture l_capture =
      run([](Capture& c) { return BDS_GetRolledFingerImage(0, 20000, &c.m_image, &c.m_info); },
          AM_ROLLED_FINGER, 300);
  ASSERT_EQ(l_capture.m_result, RC_OK);
  EXPECT_EQ(l_capture.m_info, 0);
  EXPECT_EQ(l_capture.m_image.m_processingFlags & BDS_PF_ROLLED, BDS_PF_ROLLED);
  EXPECT_EQ(BDS_VerifyImage(&l_capture.m_image), RC_OK);
  EXPECT_EQ(orisca()->m_openMode, l_opens + 2);  // area 2, then area 1 again
  EXPECT_EQ(BDS_GetProcessData(0)->m_settings.m_deviceMode, 1);
  EXPECT_EQ(BDS_GetProcessData(0)->m_statistics[BDS_STAT_IMAGES_ROLLED], 1u);
  // The image is complete on frame 201. The 300 frames offered leave a margin for those that
  // arrive before the capture takes them.
  EXPECT_EQ(BDS_GetProcessData(0)->m_statistics[BDS_STAT_ROLLED_FRAMES], 201u);
  EXPECT_EQ(BDS_GetProcessData(0)->m_statistics[BDS_STAT_SIGNATURE_FRAMES], 0u);
  BDS_FreeMemoryOfImage(&l_capture.m_image);
}

// The live callback of the frame that completes a rolled-finger or signature image holds it
// until the getter, whose time-out came meanwhile, has switched back to live mode: the image is
// then made for no one, and the getter hands over none.
std::atomic<bool> g_b_signatureCompletes{false};

int holdCompletingFrame(int, BDS_Image*, BDS_LiveProcessInfo*, unsigned char*, void*) {
  BDS_ProcessData& l_data = *BDS_GetProcessData(0);
  // Read once on entry, because the getter may switch to live mode while this callback runs; the
  // mode wanted is the one the frame arrived in.
  const int l_mode = l_data.m_settings.m_acquisitionMode;
  bool l_completing = false;
  if (l_mode == AM_SIGNATURE && g_b_signatureCompletes) {
    // Makes this frame the completing one for a signature, so a single frame is enough to reach
    // the case under test.
    l_data.m_output.m_signatureInfo = 1;
    l_completing = true;
  }
  // More than 200 means the 201st frame, the one on which a rolled-finger image is complete; this
  // matches the 201 frames fed for that kind.
  if (l_mode == AM_ROLLED_FINGER && l_data.m_output.m_rolledFrames > 200) l_completing = true;
  // Keeps the frame inside its processing until the getter has given up. The 10 s limit keeps a
  // getter that does not return to live mode from blocking the stream for good.
  if (l_completing)
    dravik_test::eventually([&] { return l_data.m_settings.m_acquisitionMode == AM_LIVE; }, 10000);
  return 0;
}

TEST_F(Getters, TimeOutOnTheFrameThatCompletesTheImageHandsOverNone) {
  open(SI_SLAP);
  ASSERT_EQ(BDS_DefineLiveProcess(0, holdCompletingFrame), RC_OK);
  // Each time-out must be long enough for the completing frame to arrive and far shorter than the
  // 10 s hold. A signature needs 1 frame and gets 20 rounds; a rolled finger needs 201 and gets
  // only 2.
  const struct {
    const char* m_name;
    std::function<int(Capture&)> m_getter;
    int m_mode;
    int m_frames;
    int m_rounds;
  } l_kinds[] = {
      {"signature", [](Capture& c) { return BDS_GetSignature(0, 50, &c.m_image, &c.m_info); },
       AM_SIGNATURE, 1, 20},
      {"rolled finger",
       [](Capture& c) { return BDS_GetRolledFingerImage(0, 1500, &c.m_image, &c.m_info); },
       AM_ROLLED_FINGER, 201, 2},
  };
  g_b_signatureCompletes = true;
  for (const auto& l_kind : l_kinds) {
    for (int l_round = 0; l_round < l_kind.m_rounds; l_round++) {
      SCOPED_TRACE(std::string(l_kind.m_name) + " round " + std::to_string(l_round));
      Capture l_capture;
      std::future<int> l_done =
          std::async(std::launch::async, [&] { return l_kind.m_getter(l_capture); });
      // Frames must wait for the getter's mode: sent earlier they would count as live frames, and
      // the callback would hold none of them.
      ASSERT_TRUE(dravik_test::eventually(
          [&] { return BDS_GetProcessData(0)->m_settings.m_acquisitionMode == l_kind.m_mode; }));
      // Up to the completing frame, unless the getter gave up before.
      for (int i = 0; i < l_kind.m_frames; i++)
        if (l_done.wait_for(std::chrono::seconds(0)) == std::future_status::ready ||
            !feedFrames(g_u_rawWidth, g_u_rawHeight, 1))
          break;
      l_capture.m_result = l_done.get();
      EXPECT_EQ(l_capture.m_result, RC_END_ON_TIMEOUT);
      EXPECT_EQ(l_capture.m_image.m_imageData, nullptr);
      BDS_FreeMemoryOfImage(&l_capture.m_image);
      // The held frame is let go once the getter is back in live mode; when the next frame is
      // taken its processing is over, and it made no image that the next capture would find.
      ASSERT_TRUE(feedFrames(g_u_rawWidth, g_u_rawHeight, 1));
      // A final image left here would be taken by the next capture as its own.
      EXPECT_EQ(BDS_GetProcessData(0)->m_output.m_finalImage.m_imageData, nullptr);
    }
  }
  g_b_signatureCompletes = false;
}

// A getter's time-out counts from its call: when the scanner answers its mode change only once
// the time-out has passed, the getter waits no longer and returns within the exchange that
// brings it back to live mode.
TEST_F(Getters, TimeOutCountsFromTheCall) {
  open(SI_SLAP);
  const unsigned l_timeoutMs = 1000;
  // Opened by the test once the time-out has passed. It is atomic because the responder may read
  // it on another thread.
  std::atomic<bool> l_answer{false};
  // Holds back the answer to the one command matched here until l_answer is set, for 10 s at most,
  // and passes the other commands straight to the model.
  fake_cablet::setResponder([&](const std::vector<uint8_t>& i_frame, uint8_t* o_answer) {
    if (i_frame[0] == 0x32 && i_frame[2] == 3)
      dravik_test::eventually([&] { return l_answer.load(); }, 10000);
    return fake_cablet::modelAnswer(i_frame, o_answer);
  });
  Capture l_capture;
  // Taken before the getter's thread starts, so the getter's own count begins at this moment or
  // slightly later.
  const uint64_t l_call = GetTickCount64();
  std::future<int> l_done = std::async(std::launch::async, [&] {
    return BDS_GetSignature(0, l_timeoutMs, &l_capture.m_image, &l_capture.m_info);
  });
  // The selection of the signature area is answered once the time-out has passed.
  dravik_test::eventually([&] { return GetTickCount64() > l_call + l_timeoutMs; }, 2 * l_timeoutMs);
  l_answer = true;
  // Half a time-out tells the two ways of counting apart: a getter that counted its 1000 ms from
  // the end of the mode change would still be waiting after these 500 ms.
  EXPECT_EQ(l_done.wait_for(std::chrono::milliseconds(l_timeoutMs / 2)), std::future_status::ready);
  EXPECT_EQ(l_done.get(), RC_END_ON_TIMEOUT);
  EXPECT_EQ(BDS_GetProcessData(0)->m_settings.m_acquisitionMode, AM_LIVE);
  BDS_FreeMemoryOfImage(&l_capture.m_image);
  // The responder refers to l_answer, a local of this test, so it has to be removed before the
  // test returns and TearDown closes the device.
  fake_cablet::setResponder(nullptr);
}

TEST_F(Getters, CallbackDefinitions) {
  open(SI_SLAP);
  EXPECT_EQ(BDS_DefineLiveProcess(0, stopLive), RC_OK);
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_liveCallback.load(), stopLive);
  EXPECT_EQ(BDS_DefineLiveProcess(0, nullptr), RC_OK);
  // Null puts the default callback in place for live frames, whereas the unplugged callback below
  // is stored as null.
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_liveCallback.load(), BDS_callbackDefault);
  // The unplugged callback is stored even with an error pending, which stays for later.
  BDS_GetDeviceSession(0)->m_pendingError = IE_MEMORY_ERROR_20;
  auto l_event = [](int, void*) { return 0; };
  EXPECT_EQ(BDS_DefineDeviceUnpluggedProcess(0, l_event), RC_OK);
  // The plus sign turns the lambda into a plain function pointer, which can be compared with the
  // stored one.
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_unpluggedCallback.load(), +l_event);
  // The error comes out of this call, which shows that the unplugged definition before it left it
  // pending.
  EXPECT_EQ(BDS_DefineLiveProcess(0, stopLive), IE_MEMORY_ERROR_20);
  EXPECT_EQ(BDS_DefineDeviceUnpluggedProcess(0, nullptr), RC_OK);
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_unpluggedCallback.load(), nullptr);
  BDS_CloseBiometricDevice(0);
  // The plug callbacks need no open device, and go to device 0 whatever the handle.
  EXPECT_EQ(BDS_DefineDeviceNotificationProcess(5, l_event, nullptr), RC_OK);
  // The first function passed is the removal callback and the second the arrival one. Handle 5 is
  // given, and device 0 receives both.
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_removalCallback.load(), +l_event);
  EXPECT_EQ(BDS_GetDeviceSession(0)->m_arrivalCallback.load(), nullptr);
  // The callbacks were set on a closed device, so they are cleared by hand to keep them out of
  // later tests.
  BDS_DefineDeviceNotificationProcess(0, nullptr, nullptr);
}
}  // namespace
