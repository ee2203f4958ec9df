// Start, force and stop of captures, the capture thread's steps and failures, live frames.
#include "DeviceTestFixture.h"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <thread>

namespace {

// Picks one argument out of the recorded BDS_SetLedState calls: field 0 gives the LED index,
// another value gives the state. Both keep the order of the calls, so position n of the two
// vectors describes the same call as long as no LED is set in between.
std::vector<long long> ledCalls(int i_field) {
  std::vector<long long> l_values;
  for (const fake::Call& l_call : fake::calls("BDS_SetLedState")) {
    l_values.push_back(i_field == 0 ? l_call.m_a : l_call.m_b);
  }
  return l_values;
}

// The refusals are met in the order the object reaches its states: closed scanner, bad timeout,
// failed acquisition, running capture. A step moved up or down would meet a different refusal
// first.
TEST_F(DeviceObjectTest, StartCaptureRefusals) {
  DeviceCommandRequestStartCapture l_request;
  EXPECT_EQ(m_object->startCapture(copyOf(l_request)), DeviceResult::NotInitialised);
  openDevice();
  l_request.setHasCaptureTimeout(true);
  l_request.setCaptureTimeout(-1);
  EXPECT_EQ(m_object->startCapture(copyOf(l_request)), DeviceResult::Refused);
  // Zero passes the timeout check that -1 fails, so this request gets as far as BDS_StartAcq. Its
  // queued failure comes back as CaptureRunning, although no capture is running yet.
  l_request.setCaptureTimeout(0);
  fake::queueResults("BDS_StartAcq", {RC_INVALID_DEVICE_HANDLE});
  EXPECT_EQ(m_object->startCapture(copyOf(l_request)), DeviceResult::CaptureRunning);
  start(POSITION_RIGHT_SLAP);
  // One capture at a time.
  EXPECT_EQ(m_object->startCapture(copyOf(l_request)), DeviceResult::CaptureRunning);
  EXPECT_EQ(m_object->getDeviceState(), DEVICE_STATE_INITIALISED);
  // One call for the queued failure and one for the capture that started. The other requests were
  // turned down before they reached the SDK.
  EXPECT_EQ(fake::count("BDS_StartAcq"), 2);
}

// Follows one automatic capture from the request to the stop of the acquisition. The numbers given
// in the request must turn up again as arguments of the SDK calls that the capture thread makes.
TEST_F(DeviceObjectTest, AutoCaptureCompletesWithSignalStopAndEvent) {
  openDevice();
  std::unique_ptr<DeviceCommandRequestStartCapture> l_request = request(POSITION_RIGHT_SLAP);
  l_request->setMissingBiometrics({POSITION_RIGHT_RING, POSITION_RIGHT_LITTLE});
  l_request->setHasCaptureTimeout(true);
  l_request->setCaptureTimeout(7000);
  ASSERT_EQ(m_object->startCapture(std::move(l_request)), DeviceResult::Done);
  // The capture thread makes its SDK calls after startCapture has returned. Only once it blocks in
  // the detection are the calls before it sure to be recorded.
  ASSERT_TRUE(waitFor([] { return fake::detectionWaiting(); }));
  std::vector<fake::Call> l_detection = fake::calls("BDS_SetParametersForDetectionMode");
  ASSERT_EQ(l_detection.size(), 1u);
  EXPECT_EQ(l_detection[0].m_a, 1);  // default detection mode
  EXPECT_EQ(l_detection[0].m_b, 2);  // four fingers, two missing
  EXPECT_EQ(fake::calls("BDS_GetDetectedImage")[0].m_a, 7000);
  // No setCaptureParameters came before this capture, so there is nothing to send for the image
  // processing.
  EXPECT_EQ(fake::count("BDS_SetProcessParameters"), 0);
  fake::completeDetection(0, 2);
  waitCaptureEnd();
  EXPECT_EQ(eventNumbers(), std::vector<int>({DEVICE_EVENT_READY, DEVICE_EVENT_CAPTURE_COMPLETE}));
  std::vector<fake::Call> l_buzzer = fake::calls("BDS_SetBuzzer");
  ASSERT_EQ(l_buzzer.size(), 1u);
  EXPECT_EQ(l_buzzer[0].m_a, 660);
  EXPECT_EQ(l_buzzer[0].m_b, 200);
  EXPECT_EQ(fake::count("BDS_StopAcq"), 1);
  // The capture has already ended by itself. Stopping it once more still counts as success.
  EXPECT_TRUE(m_object->stopCapture());
  // LEDs: all off, the right hand's LED green, all off again at the end.
  std::vector<long long> l_indexes = ledCalls(0);
  std::vector<long long> l_states = ledCalls(1);
  // There are 14 LEDs, numbered 0 to 13: 14 calls switch them off, one lights the hand, and 14
  // switch them off again, which makes 29. The lit LED is therefore at position 14 and the second
  // pass starts at 15.
  ASSERT_EQ(l_indexes.size(), 29u);
  EXPECT_EQ(l_indexes[14], 12);
  EXPECT_EQ(l_states[14], 5);
  for (size_t l_i = 0; l_i < 14; ++l_i) {
    EXPECT_EQ(l_indexes[l_i], static_cast<long long>(l_i));
    EXPECT_EQ(l_states[l_i], 0);
    EXPECT_EQ(l_states[15 + l_i], 0);
  }
}

// Missing fingers are taken off the number the position normally has, as long as at least one is
// left: a left slap with three missing gives 4 - 3 = 1, both thumbs with one missing give 2 - 1 =
// 1. A left slap with four missing would give 0 and falls back to 4. Positions that are no finger
// expect 4 and light no LED.
TEST_F(DeviceObjectTest, PositionGivesFingersLedAndLiveAction) {
  struct Case {
    int m_position;
    int m_missing;
    int m_fingers;
    long long m_led;  // -1: none lit
    unsigned char m_action;
  };
  const Case l_cases[] = {
      {POSITION_RIGHT_THUMB, 0, 1, 7, AA_ANIMATE_LEDS_THUMB},
      {POSITION_LEFT_THUMB, 0, 1, 7, AA_ANIMATE_LEDS_THUMB},
      {POSITION_RIGHT_MIDDLE, 0, 1, 12, AA_ANIMATE_LEDS},
      {POSITION_LEFT_LITTLE, 0, 1, 4, AA_ANIMATE_LEDS_LEFT},
      {POSITION_RIGHT_SLAP, 0, 4, 12, AA_ANIMATE_LEDS},
      {POSITION_LEFT_SLAP, 3, 1, 4, AA_ANIMATE_LEDS_LEFT},
      {POSITION_LEFT_SLAP, 4, 4, 4, AA_ANIMATE_LEDS_LEFT},  // all missing: still 4
      {POSITION_BOTH_THUMBS, 1, 1, 7, AA_ANIMATE_LEDS_THUMB},
      {POSITION_UNKNOWN, 0, 4, -1, AA_NONE},
      {POSITION_FACE, 0, 4, -1, AA_NONE},
  };
  openDevice();
  for (const Case& l_case : l_cases) {
    SCOPED_TRACE(l_case.m_position);
    // The lookups below read the first recorded call, which must belong to this case and not to
    // the one before.
    fake::clearCalls();
    std::unique_ptr<DeviceCommandRequestStartCapture> l_request = request(l_case.m_position);
    // The list repeats POSITION_UNKNOWN, so the expected count depends on how many entries it has
    // and not on which fingers they name.
    l_request->setMissingBiometrics(std::vector<int>(l_case.m_missing, POSITION_UNKNOWN));
    ASSERT_EQ(m_object->startCapture(std::move(l_request)), DeviceResult::Done);
    ASSERT_TRUE(waitFor([] { return fake::detectionWaiting(); }));
    EXPECT_EQ(fake::calls("BDS_SetParametersForDetectionMode")[0].m_b, l_case.m_fingers);
    std::vector<long long> l_indexes = ledCalls(0);
    ASSERT_EQ(l_indexes.size(), l_case.m_led < 0 ? 14u : 15u);
    if (l_case.m_led >= 0) {
      EXPECT_EQ(l_indexes[14], l_case.m_led);
    }
    // The callback has to come while the detection still blocks. Without a capture the answer
    // would be AA_NONE whatever the position.
    EXPECT_EQ(live(), l_case.m_action);
    fake::completeDetection(0, l_case.m_fingers);
    waitCaptureEnd();
  }
}

// With manual LEDs the live callback asks for no animation either. The count is read after the end
// of the capture, so it also covers the two passes that switch the LEDs off in automatic mode.
TEST_F(DeviceObjectTest, ManualLedModeLeavesLedsAlone) {
  openDevice();
  start(POSITION_RIGHT_SLAP, MODE_AUTO, MODE_MANUAL);
  EXPECT_EQ(live(), AA_NONE);
  fake::completeDetection(0, 4);
  waitCaptureEnd();
  EXPECT_EQ(fake::count("BDS_SetLedState"), 0);
}

// Formats 1, 2 and 3 give a sampling of 4, 2 and 1. Values outside that range, here 0 and 7, are
// not refused but fall back to 4.
TEST_F(DeviceObjectTest, VideoFormatGivesLiveSampling) {
  const struct {
    int m_videoFormat;
    int m_sampling;
  } l_cases[] = {{1, 4}, {2, 2}, {3, 1}, {0, 4}, {7, 4}};
  openDevice();
  for (const auto& l_case : l_cases) {
    // Opening the scanner sets the live mode too. Without this the first recorded call would be
    // the one from the opening.
    fake::clearCalls();
    std::unique_ptr<DeviceCommandRequestStartCapture> l_request = request(POSITION_RIGHT_SLAP);
    l_request->setVideoFormatId(l_case.m_videoFormat);
    ASSERT_EQ(m_object->startCapture(std::move(l_request)), DeviceResult::Done);
    ASSERT_TRUE(waitFor([] { return fake::detectionWaiting(); }));
    EXPECT_EQ(fake::calls("BDS_SetParametersForLiveMode")[0].m_b, l_case.m_sampling)
        << l_case.m_videoFormat;
    fake::completeDetection(0, 4);
    waitCaptureEnd();
  }
}

// A later request changes only the fields it carries. The second one sets just the flare
// cancellation, so the detection mode 5 and the background cancellation of the first must survive
// it and reach the SDK together.
TEST_F(DeviceObjectTest, CaptureParametersAccumulateIntoTheNextCapture) {
  openDevice();
  DeviceCommandRequestSetCaptureParameters l_first;
  l_first.setHasDetectionMode(true);
  l_first.setDetectionMode(5);
  l_first.setBackgroundCancellation(SWITCH_ENABLED);
  m_object->setCaptureParameters(&l_first);
  DeviceCommandRequestSetCaptureParameters l_second;
  l_second.setFlareCancellation(SWITCH_DISABLED);
  m_object->setCaptureParameters(&l_second);
  start(POSITION_RIGHT_SLAP);
  EXPECT_EQ(fake::calls("BDS_SetParametersForDetectionMode")[0].m_a, 5);
  std::vector<fake::Call> l_process = fake::calls("BDS_SetProcessParameters");
  // The two requests are merged before the capture starts, hence one call and not one per request.
  ASSERT_EQ(l_process.size(), 1u);
  EXPECT_EQ(l_process[0].m_a, SWITCH_ENABLED);
  EXPECT_EQ(l_process[0].m_b, SWITCH_DISABLED);
  EXPECT_EQ(l_process[0].m_c, 1);
}

// These steps run on the capture thread, so startCapture has already answered Done when they fail.
// The caller learns of the failure through the event alone, and the acquisition is still stopped
// once on each of these paths.
TEST_F(DeviceObjectTest, FailedStepsEndTheCaptureAsFailed) {
  struct Case {
    const char* m_function;
    int m_result;
    bool m_detects;
  };
  const Case l_cases[] = {
      {"BDS_SetParametersForLiveMode", RC_INVALID_DEVICE_HANDLE, false},
      {"BDS_SetParametersForDetectionMode", RC_INVALID_DEVICE_HANDLE, false},
      {"BDS_GetDetectedImage", RC_END_ON_TIMEOUT, true},
  };
  openDevice();
  for (const Case& l_case : l_cases) {
    SCOPED_TRACE(l_case.m_function);
    fake::clearCalls();
    clearEvents();
    // Queued after the opening, which calls BDS_SetParametersForLiveMode itself and would
    // otherwise use up the failure before the capture comes to it.
    fake::queueResults(l_case.m_function, {l_case.m_result});
    ASSERT_EQ(m_object->startCapture(request(POSITION_LEFT_SLAP)), DeviceResult::Done);
    waitCaptureEnd();
    EXPECT_EQ(eventNumbers(), std::vector<int>({DEVICE_EVENT_CAPTURE_FAILED}));
    // A failed parameter step ends the capture before the detection is tried. The timeout is the
    // answer of the detection itself, so there the call is counted once.
    EXPECT_EQ(fake::count("BDS_GetDetectedImage"), l_case.m_detects ? 1 : 0);
    EXPECT_EQ(fake::count("BDS_SetBuzzer"), 0);
    EXPECT_EQ(fake::count("BDS_StopAcq"), 1);
  }
  // A failed stop of the acquisition is only logged: the event goes out all the same.
  fake::clearCalls();
  clearEvents();
  fake::queueResults("BDS_StopAcq", {RC_INVALID_DEVICE_HANDLE});
  start(POSITION_LEFT_SLAP);
  fake::completeDetection(0, 4);
  waitCaptureEnd();
  EXPECT_EQ(eventNumbers(), std::vector<int>({DEVICE_EVENT_CAPTURE_COMPLETE}));
  // The failed stop is remembered: stopCapture returns false here, while it returns true after a
  // capture whose acquisition could be stopped.
  EXPECT_FALSE(m_object->stopCapture());
}

// No removal is fired here. The return code of the detection alone makes the object close the
// scanner as unplugged, and what is reported is a failed capture, without DEVICE_EVENT_GONE.
TEST_F(DeviceObjectTest, UnpluggedDetectionClosesTheScannerItself) {
  openDevice();
  start(POSITION_RIGHT_SLAP);
  fake::completeDetection(RC_DEVICE_WAS_UNPLUGGED, 0);
  waitCaptureEnd();
  EXPECT_EQ(eventNumbers(), std::vector<int>({DEVICE_EVENT_READY, DEVICE_EVENT_CAPTURE_FAILED}));
  EXPECT_EQ(fake::count("BDS_CloseUnpluggedDevice"), 1);
}

// A manual capture runs no detection and waits until it is forced or stopped. Forced, it takes a
// direct image and reports completion; stopped, it ends without an event.
TEST_F(DeviceObjectTest, ManualCaptureEndsByForceOrStop) {
  openDevice();
  start(POSITION_RIGHT_SLAP, MODE_MANUAL);
  // This callback also delivers the frame that waitFrame finds on the next line. Without it the
  // wait would time out.
  EXPECT_EQ(live(), AA_ANIMATE_LEDS);
  EXPECT_TRUE(m_object->waitFrame());
  EXPECT_EQ(m_object->forceCapture(), DeviceResult::Done);
  waitCaptureEnd();
  EXPECT_EQ(fake::count("BDS_GetDetectedImage"), 0);
  std::vector<fake::Call> l_direct = fake::calls("BDS_SetParametersForDirectMode");
  ASSERT_EQ(l_direct.size(), 1u);
  EXPECT_EQ(l_direct[0].m_b, 1);
  EXPECT_EQ(fake::calls("BDS_GetDirectImage")[0].m_a, 300000);
  EXPECT_EQ(eventNumbers(), std::vector<int>({DEVICE_EVENT_READY, DEVICE_EVENT_CAPTURE_COMPLETE}));

  // Cleared so that the empty list after stopCapture proves that the stop sent nothing.
  clearEvents();
  start(POSITION_RIGHT_SLAP, MODE_MANUAL);
  EXPECT_TRUE(m_object->stopCapture());
  EXPECT_TRUE(events().empty());
  EXPECT_FALSE(m_object->waitFrame());  // no capture waits any more
}

TEST_F(DeviceObjectTest, ForcedDirectImageFailureIsReported) {
  openDevice();
  // A manual capture asks for the direct image only once it is forced, so the queued timeout stays
  // pending until forceCapture.
  fake::queueResults("BDS_GetDirectImage", {RC_END_ON_TIMEOUT});
  start(POSITION_RIGHT_SLAP, MODE_MANUAL);
  EXPECT_EQ(m_object->forceCapture(), DeviceResult::Done);
  waitCaptureEnd();
  EXPECT_EQ(eventNumbers(), std::vector<int>({DEVICE_EVENT_READY, DEVICE_EVENT_CAPTURE_FAILED}));
  EXPECT_EQ(fake::count("BDS_SetBuzzer"), 0);
}

// Forcing does not interrupt the detection directly. forceCapture only leaves the wish behind, the
// next live callback carries it to Halcore as its answer, and the capture thread then takes the
// direct image.
TEST_F(DeviceObjectTest, ForceDuringDetectionStopsItAndTakesADirectImage) {
  openDevice();
  start(POSITION_LEFT_SLAP);
  EXPECT_EQ(m_object->forceCapture(), DeviceResult::Done);
  // The test must make this callback itself. Until one returns AA_STOP_DTPR, the detection goes on
  // waiting and the capture does not end.
  EXPECT_EQ(live(), AA_STOP_DTPR);
  waitCaptureEnd();
  EXPECT_EQ(fake::count("BDS_GetDirectImage"), 1);
  EXPECT_EQ(eventNumbers(), std::vector<int>({DEVICE_EVENT_READY, DEVICE_EVENT_CAPTURE_COMPLETE}));
  // The capture has ended: nothing to force any more.
  EXPECT_EQ(m_object->forceCapture(), DeviceResult::NoCapture);
}

// The state of the scanner is checked before the capture, so the same call gives NotInitialised
// first and NoCapture after the opening. Stopping is more lenient: with nothing to stop it
// succeeds.
TEST_F(DeviceObjectTest, ForceAndStopWithoutCapture) {
  EXPECT_EQ(m_object->forceCapture(), DeviceResult::NotInitialised);
  openDevice();
  EXPECT_EQ(m_object->forceCapture(), DeviceResult::NoCapture);
  EXPECT_TRUE(m_object->stopCapture());
}

TEST_F(DeviceObjectTest, AutoStopEndsTheDetectionWithoutEvent) {
  openDevice();
  start(POSITION_RIGHT_SLAP);
  // Plays Halcore. The stop reaches the detection as the answer to a live callback, and this
  // thread is held in stopCapture meanwhile, so the callbacks have to come from another one. The
  // loop ends with the capture.
  std::thread l_halcore([&] {
    while (m_object->isCaptureRunning()) {
      live();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  EXPECT_TRUE(m_object->stopCapture());
  l_halcore.join();
  EXPECT_EQ(eventNumbers(), std::vector<int>({DEVICE_EVENT_READY}));
  // A stop also ends the detection through the live callback, but unlike a force it takes no
  // direct image afterwards.
  EXPECT_EQ(fake::count("BDS_GetDirectImage"), 0);
  EXPECT_EQ(fake::count("BDS_StopAcq"), 1);
}

// A right slap expects 4 fingers. The first detection sees 2 and is repeated, the second times out
// and is repeated as well, the third sees 4 and completes the capture. Without the filtering that
// timeout would have ended it as failed.
TEST_F(DeviceObjectTest, FingerFilteringRepeatsTheDetectionUntilTheCountMatches) {
  // Has to come before the opening, because that is when the object asks the SDK whether the
  // filtering is active.
  fake::setFingerFiltering(true);
  openDevice();
  fake::queueResults("BDS_GetDetectedImage", {0, RC_END_ON_TIMEOUT, 0});
  fake::queueFingerCounts({2, 0, 4});
  EXPECT_FALSE(m_object->isFingerFilteringRetried());
  ASSERT_EQ(m_object->startCapture(request(POSITION_RIGHT_SLAP)), DeviceResult::Done);
  waitCaptureEnd();
  EXPECT_EQ(fake::count("BDS_GetDetectedImage"), 3);
  EXPECT_EQ(fake::count("BDS_FreeMemoryOfImage"), 2);
  EXPECT_TRUE(m_object->isFingerFilteringRetried());
  EXPECT_EQ(eventNumbers(), std::vector<int>({DEVICE_EVENT_READY, DEVICE_EVENT_CAPTURE_COMPLETE}));
}

TEST_F(DeviceObjectTest, LiveFramesAreCopiedOnlyWhileACaptureWaits) {
  openDevice();
  EXPECT_EQ(live(), AA_NONE);  // no capture
  EXPECT_EQ(m_object->getFrame(), nullptr);
  EXPECT_FALSE(m_object->waitFrame());
  start(POSITION_RIGHT_SLAP);
  EXPECT_FALSE(m_object->waitFrame());  // nothing yet: times out through the test hook
  live(120, 90);
  EXPECT_TRUE(m_object->waitFrame());
  // Frames too big for the buffer, also those whose 32-bit size product would wrap, are dropped.
  live(2000000, 2);
  // The product is 2^32 + 65536 * 16. Cut to 32 bits it would be 1048576, a size that looks
  // harmless, so the check has to be made with wider numbers.
  live(65536, 65536 + 16);
  // The dropped frames must not have touched the buffer: what comes back is still the 120 x 90
  // frame.
  BiometricSamplePtr l_frame = m_object->getFrame();
  ASSERT_NE(l_frame, nullptr);
  IsoView l_view = readIsoView(l_frame->getData(), l_frame->getLength());
  EXPECT_TRUE(l_view.m_valid);
  EXPECT_EQ(l_view.m_width, 120);
  EXPECT_EQ(l_view.m_height, 90);
  // One byte for each pixel, so 120 * 90 = 10800 bytes.
  EXPECT_EQ(l_view.m_dataLength, 120u * 90u);
  EXPECT_EQ(l_view.m_position, POSITION_RIGHT_SLAP);
}

TEST_F(DeviceObjectTest, EachCaptureWaitsForItsOwnFirstFrame) {
  openDevice();
  for (int l_capture = 0; l_capture < 2; ++l_capture) {
    SCOPED_TRACE(l_capture);
    start(POSITION_RIGHT_SLAP);
    // The end of the previous capture must not pass for a frame of this one.
    EXPECT_FALSE(m_object->waitFrame());
    EXPECT_EQ(m_object->getFrame(), nullptr);
    live(0, 0);  // a frame without pixels is no frame to answer with
    EXPECT_EQ(m_object->getFrame(), nullptr);
    // The width differs by capture, 40 and then 41, so a frame left over from the first would be
    // noticed in the second.
    live(40 + l_capture, 30);
    EXPECT_TRUE(m_object->waitFrame());
    BiometricSamplePtr l_frame = m_object->getFrame();
    ASSERT_NE(l_frame, nullptr);
    IsoView l_view = readIsoView(l_frame->getData(), l_frame->getLength());
    EXPECT_EQ(l_view.m_width, 40 + l_capture);
    EXPECT_EQ(l_view.m_height, 30);
    fake::completeDetection(0, 4);
    waitCaptureEnd();
  }
}

TEST_F(DeviceObjectTest, WithoutItsFrameBufferTheObjectKeepsNoFrameButCaptures) {
  // The old object goes before the memory is measured. Measured earlier, its buffer would count
  // towards the limit and could leave room for the new one.
  delete m_object;
  // Room for the small allocations of the object, not for its frame buffer.
  long l_pages = 0;
  // The first number in statm is the size of the whole address space in pages, the same quantity
  // that RLIMIT_AS limits.
  std::ifstream("/proc/self/statm") >> l_pages;
  rlimit l_old;
  ASSERT_EQ(getrlimit(RLIMIT_AS, &l_old), 0);
  rlimit l_tight = l_old;
  // Leaves 1 MiB above the present size. With 50000 pages of 4096 bytes the limit is 204800000 +
  // 1048576 = 205848576 bytes.
  l_tight.rlim_cur = rlim_t(l_pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (1 << 20);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &l_tight), 0);
  m_object = DeviceObject::createInstance(&DeviceObjectTest::onEvent, static_cast<void*>(this));
  // Only the soft limit was lowered, so it may be raised again without privileges. This is done
  // before the scanner is opened, since the threads started from then on need address space for
  // their stacks.
  ASSERT_EQ(setrlimit(RLIMIT_AS, &l_old), 0);
  ASSERT_NE(m_object, nullptr);
  EXPECT_TRUE(logShows("=== ERROR the live frame buffer could not be allocated"));
  openDevice();
  start(POSITION_RIGHT_SLAP);
  live(40, 30);
  EXPECT_EQ(m_object->getFrame(), nullptr);
  fake::completeDetection(0, 4);
  waitCaptureEnd();
  // The sample does not come from the live buffer, so the capture delivers a valid record even
  // without it.
  BiometricSamplePtr l_sample = m_object->getSample();
  ASSERT_NE(l_sample, nullptr);
  EXPECT_TRUE(readIsoView(l_sample->getData(), l_sample->getLength()).m_valid);
}

}  // namespace
