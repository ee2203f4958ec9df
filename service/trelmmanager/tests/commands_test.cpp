// Commands on the XML server: the answers and their codes, the server lifetimes they drive.
#include "manager_fixture.h"

#include "DeviceCommandResponse.h"
#include "DeviceEventRequest.h"

namespace {

using dmsim::attribute;

// The Return element's two values of an answer.
std::string returned(const std::string& i_answer) {
  // Only the text from the Return element onwards is searched. A refused buzzer command, for
  // example, gives "Failure/InvalidRequest_ParameterValueInvalid", while an answer without the
  // element gives a text that equals no expected code, so the mismatch shows up in the test
  // output.
  size_t l_at = i_answer.find("<Return");
  if (l_at == std::string::npos) {
    return "<no Return>";
  }
  std::string l_return = i_answer.substr(l_at);
  return attribute(l_return, "value") + "/" + attribute(l_return, "failureReason");
}

const std::string kStart =
    "<StartCapture biometricPosition=\"RightSlap\" allowManualCapture=\"true\"/>";

// One row of the command table: the XML body to send, a script that sets the fake device's results
// beforehand, and the expected text in the form built by returned().
struct CodeCase {
  const char* m_name;
  std::string m_body;
  std::function<void(FakeDevice&)> m_script;
  std::string m_expected;
};

class CommandCodeTest : public ManagerFixture, public testing::WithParamInterface<CodeCase> {};

TEST_P(CommandCodeTest, AnswersWithTheDeviceObjectsCode) {
  createManager();
  announce();
  // The script runs after the manager is created and announced, so those steps see the fake's
  // default results, and before the command that is meant to meet the changed one.
  GetParam().m_script(fakeDevice());
  EXPECT_EQ(returned(ask(GetParam().m_body)), GetParam().m_expected);
}

// GoogleTest finds this overload through the namespace of CodeCase and prints the case name;
// without it a failing case would be shown as raw bytes.
void PrintTo(const CodeCase& i_case, std::ostream* o_stream) { *o_stream << i_case.m_name; }

const std::string kSuccess = "Success/Success";
const std::string kUnknown = "Failure/InternalError_Unknown";

// The same device result maps to different codes depending on the command. NotInitialised becomes
// InternalError_Unknown for ForceCapture and StartCapture but UnableToPerformRequest for
// SetLedsState and SetBuzzer; Refused becomes CaptureAlreadyInProgress for the LEDs but
// ParameterValueInvalid for the buzzer and StartCapture. Rows with an empty script expect their
// answer with the fake's defaults.
const CodeCase kCodes[] = {
    {"ForceDone", "<ForceCapture/>", [](FakeDevice& d) { d.m_forceResult = DeviceResult::Done; },
     kSuccess},
    {"ForceCalibrating", "<ForceCapture/>",
     [](FakeDevice& d) { d.m_forceResult = DeviceResult::Calibrating; },
     "Failure/InvalidRequest_CalibrationInProgress"},
    {"ForceNoCapture", "<ForceCapture/>",
     [](FakeDevice& d) { d.m_forceResult = DeviceResult::NoCapture; },
     "Failure/InvalidRequest_CaptureNotInProgress"},
    {"ForceNoScanner", "<ForceCapture/>",
     [](FakeDevice& d) { d.m_forceResult = DeviceResult::NotInitialised; }, kUnknown},
    {"StopDone", "<StopCapture/>", [](FakeDevice& d) { d.m_stopResult = true; }, kSuccess},
    {"StopFailed", "<StopCapture/>", [](FakeDevice& d) { d.m_stopResult = false; }, kUnknown},
    {"LedsDone", "<SetLedsState/>", [](FakeDevice& d) { d.m_ledsResult = DeviceResult::Done; },
     kSuccess},
    {"LedsDuringAutoCapture", "<SetLedsState/>",
     [](FakeDevice& d) { d.m_ledsResult = DeviceResult::Refused; },
     "Failure/InvalidRequest_CaptureAlreadyInProgress"},
    {"LedsNoScanner", "<SetLedsState/>",
     [](FakeDevice& d) { d.m_ledsResult = DeviceResult::NotInitialised; },
     "Failure/UnableToPerformRequest"},
    {"LedsCallFailed", "<SetLedsState/>",
     [](FakeDevice& d) { d.m_ledsResult = DeviceResult::Failed; }, kUnknown},
    {"BuzzerDone", "<SetBuzzer frequency=\"2000\" duration=\"100\"/>",
     [](FakeDevice& d) { d.m_buzzerResult = DeviceResult::Done; }, kSuccess},
    {"BuzzerInvalid", "<SetBuzzer frequency=\"2000\" duration=\"100\"/>",
     [](FakeDevice& d) { d.m_buzzerResult = DeviceResult::Refused; },
     "Failure/InvalidRequest_ParameterValueInvalid"},
    {"BuzzerNoScanner", "<SetBuzzer frequency=\"2000\" duration=\"100\"/>",
     [](FakeDevice& d) { d.m_buzzerResult = DeviceResult::NotInitialised; },
     "Failure/UnableToPerformRequest"},
    {"CaptureParametersAlwaysSucceed",
     "<SetCaptureParameters><DetectionMode detectionMode=\"1\"/></SetCaptureParameters>",
     [](FakeDevice&) {}, kSuccess},
    {"SubscribeToNothing", "<Subscribe><Event eventCategory=\"GraphicalFeedback\"/></Subscribe>",
     [](FakeDevice&) {}, kSuccess},
    {"SubscribeToQuality", "<Subscribe><Event eventCategory=\"Quality\"/></Subscribe>",
     [](FakeDevice&) {}, "Failure/InvalidRequest_ParameterValueInvalid"},
    {"GetInformation", "<RunningDeviceInfo/>", [](FakeDevice&) {}, kSuccess},
    {"StartAccepted", kStart, [](FakeDevice& d) { d.m_startResult = DeviceResult::Done; },
     kSuccess},
    {"StartBadTimeout", kStart, [](FakeDevice& d) { d.m_startResult = DeviceResult::Refused; },
     "Failure/InvalidRequest_ParameterValueInvalid"},
    {"StartCalibrating", kStart, [](FakeDevice& d) { d.m_startResult = DeviceResult::Calibrating; },
     "Failure/InvalidRequest_CalibrationInProgress"},
    {"StartNoScanner", kStart,
     [](FakeDevice& d) { d.m_startResult = DeviceResult::NotInitialised; }, kUnknown},
};

INSTANTIATE_TEST_SUITE_P(Commands, CommandCodeTest, testing::ValuesIn(kCodes),
                         [](const testing::TestParamInfo<CodeCase>& i_info) {
                           // The row name becomes the last part of the test name, so GoogleTest
                           // needs it to be unique in the table and made of letters, digits or
                           // underscores.
                           return std::string(i_info.param.m_name);
                         });

TEST_F(ManagerFixture, StartCaptureOpensTheVideoServerAndARefusalClosesIt) {
  createManager();
  announce();
  std::string l_answer = ask(kStart);
  EXPECT_NE(l_answer.find("127.0.0.1:" + std::to_string(m_videoPort)), std::string::npos)
      << l_answer;
  // This connection is held through the rest of the test, as its closing or staying open is what
  // shows the state of the video server.
  auto l_video = dmsim::connectTo(m_videoPort);
  ASSERT_TRUE(l_video != nullptr);
  // A second start while the capture runs: 2/6, and the running capture keeps its server.
  l_answer = ask(kStart);
  EXPECT_EQ(returned(l_answer), "Failure/InvalidRequest_CaptureAlreadyInProgress");
  EXPECT_EQ(l_answer.find("<Video"), std::string::npos) << l_answer;
  // The count is still 1, so the second StartCapture was turned down without another start on the
  // device.
  EXPECT_EQ(fakeDevice().m_starts, 1);
  EXPECT_FALSE(l_video->closedWithin(100));
  // Stopping it closes the video server.
  EXPECT_EQ(returned(ask("<StopCapture/>")), kSuccess);
  EXPECT_TRUE(l_video->closedWithin(5000));
}

TEST_F(ManagerFixture, RefusedStartCaptureHasNoVideoAndNoServer) {
  createManager();
  announce();
  // The refusal is scripted before the first start, so no earlier capture could have left a video
  // server open.
  fakeDevice().m_startResult = DeviceResult::NotInitialised;
  std::string l_answer = ask(kStart);
  EXPECT_EQ(l_answer.find("<Video"), std::string::npos) << l_answer;
  // A null connection is the expected result here: nothing accepts on the video port within the
  // 200 given.
  EXPECT_EQ(dmsim::connectTo(m_videoPort, 200), nullptr);
}

TEST_F(ManagerFixture, SubscriptionReachesTheDeviceOnlyWhenAccepted) {
  createManager();
  announce();
  ask("<Subscribe><Event eventCategory=\"Detection\"/></Subscribe>");
  // The answer to the Detection subscription is not examined, only that the device has seen no
  // subscription once it has arrived.
  EXPECT_EQ(fakeDevice().m_subscriptions, 0);
  std::string l_answer = ask("<Subscribe><Event eventCategory=\"GraphicalFeedback\"/></Subscribe>");
  EXPECT_EQ(l_answer.find("<State"), std::string::npos) << l_answer;
  // The accepted subscription is polled for, since the answer to the client may arrive before the
  // device is told.
  EXPECT_TRUE(eventually([] { return fakeDevice().m_subscriptions == 1; }));
}

TEST_F(ManagerFixture, CalibrationIsAnsweredByTheDeviceObjectOnly) {
  createManager();
  announce();
  std::string l_id = dmsim::newId();
  // The command is sent without waiting for an answer, because none comes until the device object
  // supplies one. The counter then shows that the device was reached, and the silence that the
  // manager did not answer by itself.
  m_xml->send(dmsim::command(l_id, "<ReCalibrateDevice/>"));
  ASSERT_TRUE(eventually([] { return fakeDevice().m_calibrations == 1; }));
  EXPECT_TRUE(m_xml->silentFor(100));
  // The device object's own answer goes out as it was built.
  auto* l_answer = new DeviceCommandResponse();
  l_answer->setRequestId(l_id);
  fakeEmit(5, l_answer);
  // The identifier must come through unchanged so that the client can match the late answer to its
  // command, unlike feedback events, which get a new one.
  EXPECT_EQ(attribute(m_xml->nextXml(), "requestId"), l_id);
}

TEST_F(ManagerFixture, TwoCommandsInOneChunkAreBothHandledInOrder) {
  createManager();
  announce();
  std::string l_first = dmsim::newId();
  std::string l_second = dmsim::newId();
  // Both commands go out in one send, and the identifiers of the answers show that they are
  // handled in the order they were written.
  m_xml->send(dmsim::command(l_first, "<SetCaptureParameters/>") +
              dmsim::command(l_second, "<RunningDeviceInfo/>"));
  EXPECT_EQ(attribute(m_xml->nextXml(), "requestId"), l_first);
  EXPECT_EQ(attribute(m_xml->nextXml(), "requestId"), l_second);
  // After a line break the next message is lost: the break starts a message that never ends.
  m_xml->send(dmsim::command(l_first, "<SetCaptureParameters/>") + "\n" +
              dmsim::command(l_second, "<RunningDeviceInfo/>"));
  EXPECT_EQ(attribute(m_xml->nextXml(), "requestId"), l_first);
  // Only the first of the two commands is answered this time; the one behind the line break stays
  // without a reply.
  EXPECT_TRUE(m_xml->silentFor(200));
}

TEST_F(ManagerFixture, RefusedCommandIsAnsweredAtOnce) {
  createManager();
  announce();
  std::string l_id = dmsim::newId();
  // The frequency is not a number. The test requires a DeviceCommandResponse that does not report
  // success, and leaves the exact failure code open.
  m_xml->send(dmsim::command(l_id, "<SetBuzzer frequency=\"loud\" duration=\"100\"/>"));
  std::string l_answer = m_xml->nextXml();
  EXPECT_EQ(dmsim::rootName(l_answer), "DeviceCommandResponse") << l_answer;
  EXPECT_NE(returned(l_answer), kSuccess);
}

TEST_F(ManagerFixture, CaptureCompleteOpensTheSampleServerAndItsAnswerClosesBoth) {
  createManager();
  announce();
  ask(kStart);
  auto l_video = dmsim::connectTo(m_videoPort);
  ASSERT_TRUE(l_video != nullptr);
  // Event 2 needs no message object: the manager builds the CaptureComplete event itself, with the
  // address of the sample server in it.
  fakeEmit(2, nullptr);
  std::string l_event = m_xml->nextXml();
  ASSERT_NE(l_event.find("<CaptureComplete"), std::string::npos) << l_event;
  EXPECT_NE(l_event.find("127.0.0.1:" + std::to_string(m_samplePort)), std::string::npos);
  // Both connections have to be open before the event is answered, otherwise their closing could
  // not be observed.
  auto l_sample = dmsim::connectTo(m_samplePort);
  ASSERT_TRUE(l_sample != nullptr);
  // An answer to another event leaves both open.
  m_xml->send(dmsim::eventResponse(dmsim::newId()));
  EXPECT_FALSE(l_video->closedWithin(200));
  // Only a response carrying the identifier of the CaptureComplete event ends the capture's
  // servers; it closes video and sample together.
  m_xml->send(dmsim::eventResponse(attribute(l_event, "requestId")));
  EXPECT_TRUE(l_video->closedWithin(5000));
  EXPECT_TRUE(l_sample->closedWithin(5000));
}

TEST_F(ManagerFixture, FeedbackEventsGetANewIdentifier) {
  createManager();
  announce();
  auto* l_event = new DeviceEventRequestQuality();
  // The event starts with a four-character identifier. A sent identifier of 36 characters, the
  // length of a UUID in text form, therefore proves that the manager replaced it.
  l_event->setRequestId("kept");
  l_event->setQualities({{POSITION_RIGHT_INDEX, 50}});
  fakeEmit(4, l_event);
  std::string l_sent = m_xml->nextXml();
  EXPECT_EQ(attribute(l_sent, "requestId").size(), 36u) << l_sent;
}

}  // namespace
