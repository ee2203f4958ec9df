// CalibrateDevice, SetLedsState and SetBuzzer.
#include "DeviceTestFixture.h"

#include <algorithm>
#include <thread>

namespace {

// The id comes back in the answer event. That lets a test tell which of several requests an answer
// belongs to.
DeviceCommandRequestCalibrateDevice calibrateRequest(const char* i_id) {
  DeviceCommandRequestCalibrateDevice l_request;
  l_request.setRequestId(i_id);
  return l_request;
}

// calibrateDevice returns no result, so refusals too arrive as answer events. The test collects
// one for each state that forbids a calibration and compares the whole sequence at the end.
TEST_F(DeviceObjectTest, CalibrationRefusalsAreAnsweredAtOnce) {
  DeviceCommandRequestCalibrateDevice l_request = calibrateRequest("req-state");
  m_object->calibrateDevice(&l_request);
  openDevice();
  // Keeps the first calibration inside the SDK, so that the requests that follow are sure to meet
  // it still running.
  fake::holdCalibration(true);
  DeviceCommandRequestCalibrateDevice l_running = calibrateRequest("req-run");
  m_object->calibrateDevice(&l_running);
  // The started acquisition shows that the calibration is under way on its own thread.
  ASSERT_TRUE(waitFor([] { return fake::count("BDS_StartAcq") == 1; }));
  DeviceCommandRequestCalibrateDevice l_second = calibrateRequest("req-second");
  m_object->calibrateDevice(&l_second);
  // A calibration also holds captures back.
  DeviceCommandRequestStartCapture l_capture;
  EXPECT_EQ(m_object->startCapture(copyOf(l_capture)), DeviceResult::Calibrating);
  EXPECT_EQ(m_object->forceCapture(), DeviceResult::Calibrating);
  fake::holdCalibration(false);
  // The four are the refusal before the opening, the announcement, the refusal of the second
  // request and the answer of the released calibration. A capture started before that last one
  // would be turned down as Calibrating.
  ASSERT_TRUE(waitFor([&] { return events().size() == 4; }));
  start(POSITION_RIGHT_SLAP);
  DeviceCommandRequestCalibrateDevice l_duringCapture = calibrateRequest("req-capture");
  m_object->calibrateDevice(&l_duringCapture);

  std::vector<RecordedEvent> l_events = events();
  ASSERT_EQ(l_events.size(), 5u);
  // In order of arrival, not of request: req-second is refused at once, while req-run, though sent
  // earlier, can answer only after it has been released.
  const struct {
    const char* m_id;
    int m_return;
    int m_reason;
  } l_expected[] = {
      {"req-state", RETURN_VALUE_FAILURE, FAILURE_REASON_UNABLE_TO_PERFORM_REQUEST},
      {"", 0, 0},  // the scanner's announcement
      {"req-second", RETURN_VALUE_FAILURE, FAILURE_REASON_CALIBRATION_IN_PROGRESS},
      {"req-run", RETURN_VALUE_SUCCESS, FAILURE_REASON_SUCCESS},
      {"req-capture", RETURN_VALUE_FAILURE, FAILURE_REASON_CAPTURE_ALREADY_IN_PROGRESS}};
  for (size_t l_i = 0; l_i < 5; ++l_i) {
    if (l_i == 1) {
      EXPECT_EQ(l_events[l_i].m_event, DEVICE_EVENT_READY);
      continue;
    }
    EXPECT_EQ(l_events[l_i].m_event, DEVICE_EVENT_ANSWER) << l_i;
    EXPECT_EQ(l_events[l_i].m_type, XML_TYPE_COMMAND_RESPONSE) << l_i;
    EXPECT_EQ(l_events[l_i].m_requestId, l_expected[l_i].m_id) << l_i;
    EXPECT_EQ(l_events[l_i].m_returnValue, l_expected[l_i].m_return) << l_i;
    EXPECT_EQ(l_events[l_i].m_failureReason, l_expected[l_i].m_reason) << l_i;
  }
}

// An answer reports success only if the start, the calibration and the stop all went well. A
// calibration that fails still has its acquisition stopped, while one that could not start it has
// nothing to stop.
TEST_F(DeviceObjectTest, CalibrationOutcomes) {
  struct Case {
    const char* m_failing;
    int m_result;
    int m_return;
    int m_stops;
  };
  // The failing stop must stay the last case. It leaves the acquisition marked as running, which
  // would change the counts of a case after it and is what the end of the test builds on.
  const Case l_cases[] = {
      {nullptr, 0, RETURN_VALUE_SUCCESS, 1},
      {"BDS_CalibrateDeviceForExploitation", RC_UNCALIBRABLE_DEVICE, RETURN_VALUE_FAILURE, 1},
      {"BDS_StartAcq", RC_INVALID_DEVICE_HANDLE, RETURN_VALUE_FAILURE, 0},
      {"BDS_StopAcq", RC_INVALID_DEVICE_HANDLE, RETURN_VALUE_FAILURE, 1},
  };
  openDevice();
  for (const Case& l_case : l_cases) {
    SCOPED_TRACE(l_case.m_failing == nullptr ? "none" : l_case.m_failing);
    fake::clearCalls();
    clearEvents();
    if (l_case.m_failing != nullptr) {
      fake::queueResults(l_case.m_failing, {l_case.m_result});
    }
    DeviceCommandRequestCalibrateDevice l_request = calibrateRequest("req");
    m_object->calibrateDevice(&l_request);
    ASSERT_TRUE(waitFor([&] { return events().size() == 1; }));
    EXPECT_EQ(events()[0].m_returnValue, l_case.m_return);
    EXPECT_EQ(fake::count("BDS_StopAcq"), l_case.m_stops);
    // The column for the stops serves here as well: the calibration is tried exactly when the
    // acquisition could be started.
    EXPECT_EQ(fake::count("BDS_CalibrateDeviceForExploitation"), l_case.m_stops);
  }
  // The acquisition that could not be stopped stays marked: the next calibration uses it as is.
  fake::clearCalls();
  clearEvents();
  DeviceCommandRequestCalibrateDevice l_request = calibrateRequest("req");
  m_object->calibrateDevice(&l_request);
  ASSERT_TRUE(waitFor([&] { return events().size() == 1; }));
  EXPECT_EQ(events()[0].m_returnValue, RETURN_VALUE_SUCCESS);
  // Neither call is made, so the sum is 0. The calibration neither starts the acquisition a second
  // time nor stops one it did not start.
  EXPECT_EQ(fake::count("BDS_StartAcq") + fake::count("BDS_StopAcq"), 0);
}

// Closing the scanner while the calibration still uses it must not happen. The test holds the
// calibration, fires the removal and checks that the close comes last.
TEST_F(DeviceObjectTest, RemovalWaitsForARunningCalibration) {
  openDevice();
  fake::holdCalibration(true);
  DeviceCommandRequestCalibrateDevice l_request = calibrateRequest("req");
  m_object->calibrateDevice(&l_request);
  ASSERT_TRUE(waitFor([] { return fake::count("BDS_StartAcq") == 1; }));
  // fireRemoval blocks until the calibration has ended. On this thread it would never reach the
  // line that releases it.
  std::thread l_removal([] { fake::fireRemoval(); });
  // The removal announces the loss, then waits for the calibration before it closes.
  ASSERT_TRUE(waitFor([&] {
    const std::vector<int> l_events = eventNumbers();
    return std::find(l_events.begin(), l_events.end(), DEVICE_EVENT_GONE) != l_events.end();
  }));
  // Meaningful only after the loss has been seen: the removal is then known to be under way, and
  // it is still waiting rather than not yet begun.
  EXPECT_EQ(fake::count("BDS_CloseUnpluggedDevice"), 0);
  fake::holdCalibration(false);
  l_removal.join();
  // The calibration answered before the scanner was closed under it.
  std::vector<std::string> l_names = fake::callNames();
  EXPECT_EQ(l_names.back(), "BDS_CloseUnpluggedDevice");
  EXPECT_EQ(eventNumbers(),
            std::vector<int>({DEVICE_EVENT_READY, DEVICE_EVENT_GONE, DEVICE_EVENT_ANSWER}));
}

// Each colour has a steady state and the next number for blinking: red 1 and 2, green 5 and 6,
// orange 9 and 10. A missing blink switch means steady, an undefined colour is shown as green, and
// a LED that is off gives 0 whatever its colour and blinking say.
TEST_F(DeviceObjectTest, LedStatesFromTheRequest) {
  struct Case {
    LedState m_led;
    long long m_state;
  };
  const Case l_cases[] = {
      {{true, COLOR_RED, SWITCH_ENABLED}, 2},      {{true, COLOR_RED, SWITCH_DISABLED}, 1},
      {{true, COLOR_ORANGE, SWITCH_NOT_GIVEN}, 9}, {{true, COLOR_ORANGE, SWITCH_ENABLED}, 10},
      {{true, COLOR_GREEN, SWITCH_ENABLED}, 6},    {{true, COLOR_UNDEFINED, SWITCH_NOT_GIVEN}, 5},
      {{false, COLOR_RED, SWITCH_ENABLED}, 0},
  };
  DeviceCommandRequestSetLedsState l_request;
  EXPECT_EQ(m_object->setLedsState(&l_request), DeviceResult::NotInitialised);
  openDevice();
  for (const Case& l_case : l_cases) {
    fake::clearCalls();
    // Indexes run from 0 to 13, so 20 and -1 are skipped. They do not spoil the result, which is
    // still Done.
    l_request.setLedStates({{3, l_case.m_led}, {20, l_case.m_led}, {-1, l_case.m_led}});
    EXPECT_EQ(m_object->setLedsState(&l_request), DeviceResult::Done);
    std::vector<fake::Call> l_calls = fake::calls("BDS_SetLedState");
    ASSERT_EQ(l_calls.size(), 1u);  // only the valid index
    EXPECT_EQ(l_calls[0].m_a, 3);
    EXPECT_EQ(l_calls[0].m_b, l_case.m_state) << l_case.m_led.m_colour << l_case.m_led.m_blink;
  }
  // A failing LED does not stop the others.
  fake::clearCalls();
  fake::queueResults("BDS_SetLedState", {RC_INVALID_DEVICE_HANDLE});
  // The first and the last valid index. The queued failure hits the first one called; the other is
  // still set, but the request as a whole answers Failed.
  l_request.setLedStates({{0, l_cases[0].m_led}, {13, l_cases[0].m_led}});
  EXPECT_EQ(m_object->setLedsState(&l_request), DeviceResult::Failed);
  EXPECT_EQ(fake::count("BDS_SetLedState"), 2);
}

// In automatic LED mode the capture drives the LEDs itself, so requests from outside are refused
// for as long as it runs. In manual mode they are accepted during the capture.
TEST_F(DeviceObjectTest, LedsDuringACaptureFollowItsLedMode) {
  DeviceCommandRequestSetLedsState l_request;
  l_request.setLedStates({{1, {true, COLOR_GREEN, SWITCH_NOT_GIVEN}}});
  openDevice();
  start(POSITION_RIGHT_SLAP, MODE_AUTO, MODE_AUTO);
  EXPECT_EQ(m_object->setLedsState(&l_request), DeviceResult::Refused);
  fake::completeDetection(0, 4);
  // Without this wait the next request could still meet the running capture and be refused.
  waitCaptureEnd();
  EXPECT_EQ(m_object->setLedsState(&l_request), DeviceResult::Done);
  start(POSITION_RIGHT_SLAP, MODE_AUTO, MODE_MANUAL);
  EXPECT_EQ(m_object->setLedsState(&l_request), DeviceResult::Done);
  fake::completeDetection(0, 4);
  waitCaptureEnd();
}

// Frequencies from 1 to 50000 and durations from 1 to 1000 are accepted, both ends included.
// Values outside are refused by the object itself, before the SDK is called.
TEST_F(DeviceObjectTest, BuzzerLimitsAndHalcoreAnswers) {
  DeviceCommandRequestSetBuzzer l_request;
  l_request.setFrequency(1000);
  l_request.setDuration(100);
  EXPECT_EQ(m_object->setBuzzer(&l_request), DeviceResult::NotInitialised);
  openDevice();
  const struct {
    int m_frequency;
    int m_duration;
    DeviceResult m_result;
  } l_cases[] = {{0, 100, DeviceResult::Refused},  {50001, 100, DeviceResult::Refused},
                 {1000, 0, DeviceResult::Refused}, {1000, 1001, DeviceResult::Refused},
                 {-5, 100, DeviceResult::Refused}, {1, 1, DeviceResult::Done},
                 {50000, 1000, DeviceResult::Done}};
  for (const auto& l_case : l_cases) {
    fake::clearCalls();
    l_request.setFrequency(l_case.m_frequency);
    l_request.setDuration(l_case.m_duration);
    EXPECT_EQ(m_object->setBuzzer(&l_request), l_case.m_result)
        << l_case.m_frequency << " " << l_case.m_duration;
    std::vector<fake::Call> l_calls = fake::calls("BDS_SetBuzzer");
    ASSERT_EQ(l_calls.size(), l_case.m_result == DeviceResult::Done ? 1u : 0u);
    if (!l_calls.empty()) {
      EXPECT_EQ(l_calls[0].m_a, l_case.m_frequency);
      EXPECT_EQ(l_calls[0].m_b, l_case.m_duration);
    }
  }
  // Back to values within the limits, so that the call reaches the SDK and its answer decides the
  // result.
  l_request.setFrequency(1000);
  l_request.setDuration(100);
  const struct {
    int m_sdk;
    DeviceResult m_result;
  } l_answers[] = {{RC_INVALID_BUZZER_FREQUENCY, DeviceResult::Refused},
                   {RC_INVALID_BUZZER_DURATION, DeviceResult::Refused},
                   {RC_INVALID_DEVICE_HANDLE, DeviceResult::Failed}};
  // An SDK answer that blames the frequency or the duration counts as Refused, like the object's
  // own check. The invalid handle is not the caller's doing and gives Failed.
  for (const auto& l_answer : l_answers) {
    fake::queueResults("BDS_SetBuzzer", {l_answer.m_sdk});
    EXPECT_EQ(m_object->setBuzzer(&l_request), l_answer.m_result) << l_answer.m_sdk;
  }
}

}  // namespace
