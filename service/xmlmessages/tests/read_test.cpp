// Reading received messages: what every accepted message yields, and every refusal with its
// result, its error answer and its log line.
#include "DeviceCommandRequest.h"
#include "DeviceCommandResponse.h"
#include "DeviceEventResponse.h"
#include "DeviceManagerEventResponse.h"
#include "xml_test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace xmltest;

namespace {

// Two tables drive the reading tests: one of texts that must be accepted, each with a check of the
// resulting object, and one of texts that must be refused, each with the expected answer and log
// line. Small builders wrap a body in its root element so that a case shows only what is special
// about it. Both parameterized tests clear the log, read the text and then compare result, object
// and log. The last tests cover unusable arguments, the exact byte length, and an error answer
// going back through the writer.
std::string command(const std::string& i_body, const std::string& i_id = kId) {
  return "<DeviceCommandRequest requestId=\"" + i_id + "\">" + i_body + "</DeviceCommandRequest>";
}

const std::string kSuccess = "<Return value=\"Success\" failureReason=\"Success\"/>";

std::string managerAnswer(const std::string& i_body) {
  return "<DeviceManagerEventResponse requestId=\"" + kId + "\">" + i_body +
         "</DeviceManagerEventResponse>";
}

// The heartbeat is taken as text, so that cases can also pass values that are no number, such as
// "soon". The Return element follows ConnectResponse, since an answer without it fails the general
// structure check.
std::string connectAnswer(const std::string& i_heartBeat) {
  return managerAnswer(
      "<ConnectResponse apiVersion=\"1.0\" vendor=\"V\" dmName=\"DM\" "
      "dmVersion=\"2.1\" heartBeat=\"" +
      i_heartBeat + "\"/>" + kSuccess);
}

// Casts to the class that a case expects. A wrong class is recorded as a failure and a default
// object is returned in its place, so the caller's remaining checks still run without a null
// reference. T therefore needs a default constructor.
template <class T>
const T& as(const XMLObject& i_message) {
  const T* l_typed = dynamic_cast<const T*>(&i_message);
  if (!l_typed) {
    ADD_FAILURE() << "unexpected class for type " << i_message.getType();
    static const T s_empty;
    return s_empty;
  }
  return *l_typed;
}

struct AcceptCase {
  const char* m_name;
  std::string m_text;
  int m_type;
  // Runs after the type code has been compared; it looks at the fields of the concrete class and
  // is empty for commands that have none.
  std::function<void(const XMLObject&)> m_check;
  const char* m_log;  // a line the reading must log, or "" for none
};

// LedState is a plain struct without an equality operator, so its three fields are compared here.
bool sameLed(const LedState& i_left, const LedState& i_right) {
  return i_left.m_enabled == i_right.m_enabled && i_left.m_colour == i_right.m_colour &&
         i_left.m_blink == i_right.m_blink;
}

// Every text here passes both schemas and its reader. Several use forms that the schemas allow but
// the readers treat in their own way, such as "1" for a boolean or a leading plus sign on a
// number.
const AcceptCase kAccepted[] = {
    {"StartCaptureWithEverything",
     command("<StartCapture biometricPosition=\"BothThumbs\" allowManualCapture=\"true\" "
             "videoFormatId=\"2147483646\" sampleFormatId=\"+7\" captureMode=\"Manual\" "
             "captureTimeout=\"-20\" ledMode=\"Auto\"><MissingBiometrics>"
             "<MissingBiometric biometricPosition=\"RightIndex\"/>"
             "<MissingBiometric biometricPosition=\"LeftLittle\"/>"
             "<MissingBiometric biometricPosition=\"RightSlap\"/>"
             "</MissingBiometrics></StartCapture>"),
     XML_TYPE_COMMAND_START_CAPTURE,
     [](const XMLObject& i_m) {
       const auto& l_m = as<DeviceCommandRequestStartCapture>(i_m);
       EXPECT_EQ(l_m.getBiometricPosition(), 15);
       EXPECT_TRUE(l_m.getAllowManualCapture());
       // One below the largest int, and the highest identifier accepted: 2147483647 is refused in
       // the other table.
       EXPECT_EQ(l_m.getVideoFormatId(), 2147483646);
       EXPECT_EQ(l_m.getSampleFormatId(), 7);
       EXPECT_EQ(l_m.getCaptureMode(), MODE_MANUAL);
       EXPECT_EQ(l_m.getLedMode(), MODE_AUTO);
       EXPECT_TRUE(l_m.getHasCaptureTimeout());
       // A negative timeout is handed on as sent; no range is applied to it, unlike the format
       // identifiers.
       EXPECT_EQ(l_m.getCaptureTimeout(), -20);
       // Positions keep the order of the elements: RightIndex is 2, LeftLittle 10 and RightSlap
       // 13.
       EXPECT_EQ(l_m.getMissingBiometrics(), (std::vector<int>{2, 10, 13}));
     },
     ""},
    {"StartCaptureWithRequiredOnly",
     command("<StartCapture biometricPosition=\"LeftSlap\" allowManualCapture=\"false\"/>"),
     XML_TYPE_COMMAND_START_CAPTURE,
     [](const XMLObject& i_m) {
       const auto& l_m = as<DeviceCommandRequestStartCapture>(i_m);
       EXPECT_EQ(l_m.getBiometricPosition(), 14);
       EXPECT_FALSE(l_m.getAllowManualCapture());
       // 0 stands for a format that was not given. It cannot be mistaken for a sent value, because
       // a sent 0 is refused.
       EXPECT_EQ(l_m.getVideoFormatId(), 0);
       EXPECT_EQ(l_m.getSampleFormatId(), 0);
       EXPECT_EQ(l_m.getCaptureMode(), MODE_NOT_GIVEN);
       EXPECT_EQ(l_m.getLedMode(), MODE_NOT_GIVEN);
       // The timeout needs a flag of its own, since no int value is reserved to mean that it is
       // absent.
       EXPECT_FALSE(l_m.getHasCaptureTimeout());
       EXPECT_TRUE(l_m.getMissingBiometrics().empty());
     },
     ""},
    {"OnlyTheFirstCommandCounts",
     command("<StartCapture biometricPosition=\"RightThumb\" allowManualCapture=\"false\"/>"
             "<SetBuzzer frequency=\"1\" duration=\"2\"/>"),
     XML_TYPE_COMMAND_START_CAPTURE,
     [](const XMLObject& i_m) {
       // The SetBuzzer after it is dropped without an error. The order matters: with SetBuzzer
       // first, the same pair fails the general structure check.
       EXPECT_EQ(as<DeviceCommandRequestStartCapture>(i_m).getBiometricPosition(), 1);
     },
     ""},
    {"ForceCaptureTakesAnyContent",
     command("<ForceCapture anything=\"goes\"><Whatever/>text</ForceCapture>"),
     XML_TYPE_COMMAND_FORCE_CAPTURE, [](const XMLObject&) {}, ""},
    {"StopCapture", command("<StopCapture/>"), XML_TYPE_COMMAND_STOP_CAPTURE,
     [](const XMLObject&) {}, ""},
    {"GetInformation", command("<RunningDeviceInfo/>"), XML_TYPE_COMMAND_GET_INFORMATION,
     [](const XMLObject&) {}, ""},
    {"CalibrateDevice", command("<ReCalibrateDevice/>"), XML_TYPE_COMMAND_CALIBRATE_DEVICE,
     [](const XMLObject&) {}, ""},
    {"SubscribeSkipsCategoriesWithoutFlag",
     command("<Subscribe><Event eventCategory=\"GraphicalFeedback\"/>"
             "<Event eventCategory=\"Detection\" embeddedEvent=\"true\"/></Subscribe>"),
     XML_TYPE_COMMAND_SUBSCRIBE,
     [](const XMLObject& i_m) {
       const auto& l_m = as<DeviceCommandRequestSubscribe>(i_m);
       EXPECT_TRUE(l_m.getDetection());
       EXPECT_TRUE(l_m.getDetectionEmbedded());
       // GraphicalFeedback has no flag in the command, so it is logged and skipped while the rest
       // of the subscription still counts. The log line is an error line although the message is
       // accepted.
       EXPECT_FALSE(l_m.getUserFeedback() || l_m.getQuality() || l_m.getBioBoundingBoxes());
     },
     "=== ERROR Unknown event subscribed : GraphicalFeedback \n"},
    {"SubscribeKeepsTheLastEmbeddedFlag",
     command("<Subscribe><Event eventCategory=\"Quality\" embeddedEvent=\"true\"/>"
             "<Event eventCategory=\"UserFeedback\" embeddedEvent=\"true\"/>"
             "<Event eventCategory=\"BiometricBoundingBoxes\" embeddedEvent=\"false\"/>"
             "<Event eventCategory=\"Quality\" embeddedEvent=\"1\"/></Subscribe>"),
     XML_TYPE_COMMAND_SUBSCRIBE,
     [](const XMLObject& i_m) {
       const auto& l_m = as<DeviceCommandRequestSubscribe>(i_m);
       EXPECT_FALSE(l_m.getDetection());
       EXPECT_TRUE(l_m.getQuality());
       // Quality comes twice, first with embeddedEvent "true" and then with "1". The later element
       // wins, and only the word "true" sets the flag, so "1" turns it off again.
       EXPECT_FALSE(l_m.getQualityEmbedded());
       EXPECT_TRUE(l_m.getUserFeedback());
       EXPECT_TRUE(l_m.getUserFeedbackEmbedded());
       EXPECT_TRUE(l_m.getBioBoundingBoxes());
       EXPECT_FALSE(l_m.getBioBoundingBoxesEmbedded());
     },
     ""},
    {"SetCaptureParametersLaterProcessWins",
     command("<SetCaptureParameters><DetectionMode detectionMode=\"+3\"/><Processes>"
             "<Process type=\"backgroundCancellation\" enabled=\"true\"/>"
             "<Process type=\"flareCancellation\" enabled=\"1\"/>"
             "<Process type=\"backgroundCancellation\" enabled=\"false\"/>"
             "</Processes></SetCaptureParameters>"),
     XML_TYPE_COMMAND_SET_CAPTURE_PARAMETERS,
     [](const XMLObject& i_m) {
       const auto& l_m = as<DeviceCommandRequestSetCaptureParameters>(i_m);
       EXPECT_TRUE(l_m.getHasDetectionMode());
       EXPECT_EQ(l_m.getDetectionMode(), 3);
       // The same process type is sent as true and then as false; the last one decides.
       EXPECT_EQ(l_m.getBackgroundCancellation(), SWITCH_DISABLED);
       // "1" passes the schema as a boolean but is not the word "true", so the process counts as
       // disabled and not as absent.
       EXPECT_EQ(l_m.getFlareCancellation(), SWITCH_DISABLED);
     },
     ""},
    {"SetCaptureParametersEmpty", command("<SetCaptureParameters/>"),
     XML_TYPE_COMMAND_SET_CAPTURE_PARAMETERS,
     [](const XMLObject& i_m) {
       const auto& l_m = as<DeviceCommandRequestSetCaptureParameters>(i_m);
       EXPECT_FALSE(l_m.getHasDetectionMode());
       // A process that is not mentioned stays distinct from one that is switched off, so a
       // device's setting can be left alone.
       EXPECT_EQ(l_m.getBackgroundCancellation(), SWITCH_NOT_GIVEN);
       EXPECT_EQ(l_m.getFlareCancellation(), SWITCH_NOT_GIVEN);
     },
     ""},
    {"SetLedsState",
     command("<SetLedsState>"
             "<LedState ledIndex=\"4\" ledEnabled=\"true\" ledColor=\"Red\" ledBlink=\"true\"/>"
             "<LedState ledIndex=\"4\" ledEnabled=\"true\" ledColor=\"Green\"/>"
             "<LedState ledIndex=\"2\" ledEnabled=\"false\" ledColor=\"Red\" ledBlink=\"true\"/>"
             "<LedState ledIndex=\"7\" ledEnabled=\"1\" ledColor=\"Orange\"/>"
             "<LedState ledIndex=\"1\" ledEnabled=\"true\" ledBlink=\"false\"/>"
             "</SetLedsState>"),
     XML_TYPE_COMMAND_SET_LEDS_STATE,
     [](const XMLObject& i_m) {
       const auto& l_leds = as<DeviceCommandRequestSetLedsState>(i_m).getLedStates();
       // Five elements give four entries, because index 4 occurs twice and the states are keyed by
       // index.
       ASSERT_EQ(l_leds.size(), 4u);
       // For a repeated index the first element is kept: red and blinking, not the later green.
       // This is the opposite of the processes above, where the last one wins.
       EXPECT_TRUE(sameLed(l_leds.at(4), {true, COLOR_RED, SWITCH_ENABLED}));
       // Colour and blinking of a LED that is off are dropped, even though they were sent.
       EXPECT_TRUE(sameLed(l_leds.at(2), {false, COLOR_UNDEFINED, SWITCH_NOT_GIVEN}));
       // ledEnabled "1" reads as off, and so the colour Orange is dropped as well.
       EXPECT_TRUE(sameLed(l_leds.at(7), {false, COLOR_UNDEFINED, SWITCH_NOT_GIVEN}));
       // A lit LED without a colour is accepted as undefined, while the word "Undefined" itself is
       // refused by the schema. The sent blink value "false" gives disabled, not the not-given
       // value.
       EXPECT_TRUE(sameLed(l_leds.at(1), {true, COLOR_UNDEFINED, SWITCH_DISABLED}));
     },
     ""},
    {"SetLedsStateEmpty", command("<SetLedsState/>"), XML_TYPE_COMMAND_SET_LEDS_STATE,
     [](const XMLObject& i_m) {
       EXPECT_TRUE(as<DeviceCommandRequestSetLedsState>(i_m).getLedStates().empty());
     },
     ""},
    {"SetBuzzerAsSent", command("<SetBuzzer frequency=\"+2000\" duration=\"-1\"/>"),
     XML_TYPE_COMMAND_SET_BUZZER,
     [](const XMLObject& i_m) {
       const auto& l_m = as<DeviceCommandRequestSetBuzzer>(i_m);
       EXPECT_EQ(l_m.getFrequency(), 2000);
       EXPECT_EQ(l_m.getDuration(), -1);
     },
     ""},
    {"UpperCaseRequestId",
     "<DeviceCommandRequest requestId=\"0123ABCD-0000-4000-8000-0123456789AB\"><StopCapture/>"
     "</DeviceCommandRequest>",
     XML_TYPE_COMMAND_STOP_CAPTURE,
     [](const XMLObject& i_m) {
       // Upper-case digits are accepted and kept as sent, so the answer can repeat the identifier
       // exactly. The text does not contain kId, so the general identifier check is skipped for
       // this case.
       EXPECT_EQ(i_m.getRequestId(), "0123ABCD-0000-4000-8000-0123456789AB");
     },
     ""},
    {"DeviceEventResponse",
     "<?xml version=\"1.0\"?>\n<DeviceEventResponse requestId=\"" + kId +
         "\"><Return value=\"Failure\" failureReason=\"UnableToPerformRequest\"/>"
         "</DeviceEventResponse>",
     XML_TYPE_EVENT_RESPONSE,
     [](const XMLObject& i_m) {
       const auto& l_m = as<DeviceEventResponse>(i_m);
       EXPECT_EQ(l_m.getReturnValue(), RETURN_VALUE_FAILURE);
       EXPECT_EQ(l_m.getFailureReason(), FAILURE_REASON_UNABLE_TO_PERFORM_REQUEST);
     },
     ""},
    {"ManagerAnswer", managerAnswer("<Return value=\"NotUsed\" failureReason=\"Aborted\"/>"),
     XML_TYPE_DM_EVENT_RESPONSE,
     [](const XMLObject& i_m) {
       const auto& l_m = as<DeviceManagerEventResponse>(i_m);
       EXPECT_EQ(l_m.getReturnValue(), RETURN_VALUE_NOT_USED);
       EXPECT_EQ(l_m.getFailureReason(), FAILURE_REASON_ABORTED);
     },
     ""},
    {"ConnectAnswer", connectAnswer("1"), XML_TYPE_DM_EVENT_RESPONSE_CONNECT,
     [](const XMLObject& i_m) {
       // The ConnectResponse element is what turns the same root into type 11 instead of 10. Its
       // Return element is read too, into the inherited fields.
       const auto& l_m = as<DeviceManagerEventResponseConnect>(i_m);
       EXPECT_EQ(l_m.getApiVersion(), "1.0");
       EXPECT_EQ(l_m.getVendor(), "V");
       EXPECT_EQ(l_m.getDmName(), "DM");
       EXPECT_EQ(l_m.getDmVersion(), "2.1");
       // 1 is the smallest heartbeat accepted; 0 and negative values are in the refusal table.
       EXPECT_EQ(l_m.getHeartBeat(), 1);
       EXPECT_EQ(l_m.getReturnValue(), RETURN_VALUE_SUCCESS);
     },
     ""},
};

// GoogleTest finds this by argument lookup and prints the name of a failing case instead of the
// raw bytes of the struct.
void PrintTo(const AcceptCase& i_case, std::ostream* o_stream) { *o_stream << i_case.m_name; }

class ReadTest : public testing::TestWithParam<AcceptCase> {};

TEST_P(ReadTest, YieldsTheMessage) {
  const AcceptCase& l_case = GetParam();
  // The log is shared by the tests, so it is emptied first; otherwise an error line of an earlier
  // case would count for this one.
  clearLog();
  const Read l_read = read(l_case.m_text);
  // The fatal assertions stop here on a failed read, because the lines below dereference the
  // message.
  ASSERT_TRUE(l_read.m_result) << logText();
  ASSERT_TRUE(l_read.m_message);
  EXPECT_EQ(l_read.m_message->getType(), l_case.m_type);
  if (l_case.m_text.find(kId) != std::string::npos) {
    EXPECT_EQ(l_read.m_message->getRequestId(), kId);
  }
  l_case.m_check(*l_read.m_message);
  const std::string l_log = logText();
  // Without an expected line, the reading must log no error at all; with one, other lines may
  // stand beside it.
  if (*l_case.m_log)
    EXPECT_NE(l_log.find(l_case.m_log), std::string::npos) << l_log;
  else
    EXPECT_EQ(l_log.find("=== ERROR"), std::string::npos) << l_log;
}

// The case name becomes part of the test name, so it must be unique in its table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Accepted, ReadTest, testing::ValuesIn(kAccepted),
                         [](const testing::TestParamInfo<AcceptCase>& i_info) {
                           return std::string(i_info.param.m_name);
                         });

// What a refusal hands back: nothing, or the error answer with its failure reason and the
// request's identifier (or a new one).
enum Answer { NO_ANSWER, ANSWER_WITH_SENT_ID, ANSWER_WITH_NEW_ID };

struct RefusalCase {
  const char* m_name;
  std::string m_text;
  Answer m_answer;
  // Compared only when an answer is expected; cases without one carry 0 as a filler.
  int m_failureReason;
  const char* m_log;
};

// Defined before the table on purpose: the table stores pointers into this string through c_str(),
// so it must be constructed first and never change.
const std::string kManagerUnreadable =
    "=== ERROR deserialize DeviceManagerEventResponse (requestId=";
const std::string kCommandRefused =
    "=== ERROR deserialize DeviceCommandRequest (Response to be send";

// The stage that refuses a command decides the reason in its answer. A general structure failure
// gives the XML error, a failure of the complete description gives the invalid parameter value,
// and a value that only the reader rejects gives the unknown internal error. So captureTimeout
// 2147483648 fails the schema as out of int range, while videoFormatId 2147483647 passes it and is
// stopped by the reader. Texts that are too long, do not parse or have an unknown root get no
// answer, nor do refused event and manager answers.
const RefusalCase kRefused[] = {
    {"Unterminated", "<DeviceEventResponse requestId=\"" + kId + "\">", NO_ANSWER, 0,
     "=== ERROR xmlParseMemory \n"},
    {"TrailingElement", command("<StopCapture/>") + "<StopCapture/>", NO_ANSWER, 0,
     "=== ERROR xmlParseMemory \n"},
    {"InternalEntities",
     "<!DOCTYPE DeviceCommandRequest [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>" +
         command("<SetBuzzer frequency=\"&b;\" duration=\"1\"/>"),
     NO_ANSWER, 0, "=== ERROR xmlParseMemory \n"},
    {"ExternalDocumentType",
     "<!DOCTYPE DeviceCommandRequest SYSTEM \"http://127.0.0.1:1/x.dtd\">" +
         command("<StopCapture/>"),
     NO_ANSWER, 0, "=== ERROR xmlParseMemory \n"},
    {"UnknownRoot",
     "<DeviceCommandResponse requestId=\"" + kId + "\">" + kSuccess + "</DeviceCommandResponse>",
     NO_ANSWER, 0, "=== ERROR deserialize unknown message type.\n"},
    {"RootInDefaultNamespace",
     "<DeviceCommandRequest xmlns=\"urn:dm\" requestId=\"" + kId +
         "\"><StopCapture/></DeviceCommandRequest>",
     NO_ANSWER, 0, "=== ERROR deserialize unknown message type.\n"},
    {"RootWithPrefix",
     "<d:DeviceCommandRequest xmlns:d=\"urn:dm\" requestId=\"" + kId +
         "\"><d:StopCapture/></d:DeviceCommandRequest>",
     NO_ANSWER, 0, "=== ERROR deserialize unknown message type.\n"},
    {"CommandWithoutRequestId", "<DeviceCommandRequest><StopCapture/></DeviceCommandRequest>",
     ANSWER_WITH_NEW_ID, FAILURE_REASON_XML_ERROR,
     "=== ERROR DeviceCommandRequest message not validated (general structure)\n"},
    {"CommandsOutOfOrder",
     command("<SetBuzzer frequency=\"1\" duration=\"1\"/>"
             "<StartCapture biometricPosition=\"RightThumb\" allowManualCapture=\"false\"/>"),
     ANSWER_WITH_SENT_ID, FAILURE_REASON_XML_ERROR,
     "=== ERROR DeviceCommandRequest message not validated (general structure)\n"},
    {"UnknownCommandElement", command("<Reboot/>"), ANSWER_WITH_SENT_ID, FAILURE_REASON_XML_ERROR,
     "=== ERROR DeviceCommandRequest message not validated (general structure)\n"},
    {"RequestIdNotAUuid", command("<StopCapture/>", "12345"), ANSWER_WITH_SENT_ID,
     FAILURE_REASON_PARAMETER_VALUE_INVALID,
     "=== ERROR DeviceCommandRequest message not validated (complete description)\n"},
    {"RequestIdEmpty", command("<StopCapture/>", ""), ANSWER_WITH_NEW_ID,
     FAILURE_REASON_PARAMETER_VALUE_INVALID,
     "=== ERROR DeviceCommandRequest message not validated (complete description)\n"},
    {"UndefinedColour",
     command("<SetLedsState><LedState ledIndex=\"1\" ledEnabled=\"true\" ledColor=\"Undefined\"/>"
             "</SetLedsState>"),
     ANSWER_WITH_SENT_ID, FAILURE_REASON_PARAMETER_VALUE_INVALID,
     "=== ERROR DeviceCommandRequest message not validated (complete description)\n"},
    {"UnknownPosition",
     command("<StartCapture biometricPosition=\"Thumb\" allowManualCapture=\"false\"/>"),
     ANSWER_WITH_SENT_ID, FAILURE_REASON_PARAMETER_VALUE_INVALID,
     "=== ERROR DeviceCommandRequest message not validated (complete description)\n"},
    {"TimeoutOutOfIntRange",
     command("<StartCapture biometricPosition=\"RightThumb\" allowManualCapture=\"false\" "
             "captureTimeout=\"2147483648\"/>"),
     ANSWER_WITH_SENT_ID, FAILURE_REASON_PARAMETER_VALUE_INVALID,
     "=== ERROR DeviceCommandRequest message not validated (complete description)\n"},
    {"VideoFormatZero",
     command("<StartCapture biometricPosition=\"RightThumb\" allowManualCapture=\"false\" "
             "videoFormatId=\"0\"/>"),
     ANSWER_WITH_SENT_ID, FAILURE_REASON_INTERNAL_ERROR_UNKNOWN, "failureReason=\"1\")"},
    {"VideoFormatAtIntMax",
     command("<StartCapture biometricPosition=\"RightThumb\" allowManualCapture=\"false\" "
             "videoFormatId=\"2147483647\"/>"),
     ANSWER_WITH_SENT_ID, FAILURE_REASON_INTERNAL_ERROR_UNKNOWN, "failureReason=\"1\")"},
    {"SampleFormatNegative",
     command("<StartCapture biometricPosition=\"RightThumb\" allowManualCapture=\"false\" "
             "sampleFormatId=\"-4\"/>"),
     ANSWER_WITH_SENT_ID, FAILURE_REASON_INTERNAL_ERROR_UNKNOWN, "failureReason=\"1\")"},
    {"AllowManualCaptureAsDigit",
     command("<StartCapture biometricPosition=\"RightThumb\" allowManualCapture=\"1\"/>"),
     ANSWER_WITH_SENT_ID, FAILURE_REASON_INTERNAL_ERROR_UNKNOWN, "failureReason=\"1\")"},
    {"NoCommand", command(""), ANSWER_WITH_SENT_ID, FAILURE_REASON_INTERNAL_ERROR_UNKNOWN,
     "failureReason=\"1\")"},
    {"EventAnswerWithoutReturn", "<DeviceEventResponse requestId=\"" + kId + "\"/>", NO_ANSWER, 0,
     "=== ERROR DeviceEventResponse message not validated (general structure)\n"},
    {"EventAnswerWithUnknownValue",
     "<DeviceEventResponse requestId=\"" + kId +
         "\"><Return value=\"Maybe\" failureReason=\"Success\"/></DeviceEventResponse>",
     NO_ANSWER, 0, "=== ERROR DeviceEventResponse message not validated (complete description)\n"},
    {"ManagerAnswerWithUnknownReason",
     managerAnswer("<Return value=\"Failure\" failureReason=\"Busy\"/>"), NO_ANSWER, 0,
     "=== ERROR DeviceManagerEventResponse message not validated (complete description)\n"},
    {"HeartBeatZero", connectAnswer("0"), NO_ANSWER, 0, kManagerUnreadable.c_str()},
    {"HeartBeatNegative", connectAnswer("-3"), NO_ANSWER, 0, kManagerUnreadable.c_str()},
    {"HeartBeatAtIntMax", connectAnswer("2147483647"), NO_ANSWER, 0, kManagerUnreadable.c_str()},
    {"HeartBeatNotANumber", connectAnswer("soon"), NO_ANSWER, 0,
     "=== ERROR DeviceManagerEventResponse message not validated (complete description)\n"},
    {"ConnectAnswerWithoutReturn",
     managerAnswer("<ConnectResponse apiVersion=\"1\" vendor=\"V\" dmName=\"D\" dmVersion=\"1\" "
                   "heartBeat=\"5\"/>"),
     NO_ANSWER, 0,
     "=== ERROR DeviceManagerEventResponse message not validated (general structure)\n"},
    {"TooLong", command(std::string(XMLMessages::MAX_MESSAGE_LENGTH, ' ')), NO_ANSWER, 0,
     "=== ERROR deserialize message too long"},
};

void PrintTo(const RefusalCase& i_case, std::ostream* o_stream) { *o_stream << i_case.m_name; }

class RefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, AnswersAsTheProtocolSays) {
  const RefusalCase& l_case = GetParam();
  clearLog();
  const Read l_read = read(l_case.m_text);
  EXPECT_FALSE(l_read.m_result);
  const std::string l_log = logText();
  EXPECT_NE(l_log.find(l_case.m_log), std::string::npos) << l_log;
  // No answer means a null message, so there is nothing more to compare.
  if (l_case.m_answer == NO_ANSWER) {
    EXPECT_FALSE(l_read.m_message);
    return;
  }
  ASSERT_TRUE(l_read.m_message);
  const auto& l_answer = as<DeviceCommandResponse>(*l_read.m_message);
  // The answer has the general response type 30 whichever command was refused, not the type of a
  // command's own response, such as 31 for StartCapture.
  EXPECT_EQ(l_answer.getType(), XML_TYPE_COMMAND_RESPONSE);
  EXPECT_EQ(l_answer.getReturnValue(), RETURN_VALUE_FAILURE);
  EXPECT_EQ(l_answer.getFailureReason(), l_case.m_failureReason);
  // A new identifier is made when the request had none or an empty one. Any other is repeated even
  // if it is malformed: "12345" comes back as "12345".
  if (l_case.m_answer == ANSWER_WITH_NEW_ID)
    EXPECT_TRUE(isFreshId(l_answer.getRequestId())) << l_answer.getRequestId();
  else
    EXPECT_NE(l_case.m_text.find("requestId=\"" + l_answer.getRequestId() + "\""),
              std::string::npos);
  // The refusal is also logged with the codes as numbers, so VideoFormatZero ends in
  // failureReason="1". This line comes in addition to the one of the failed schema stage.
  EXPECT_NE(l_log.find(kCommandRefused + ": requestId=\"" + l_answer.getRequestId() +
                       "\" Return value=\"2\" failureReason=\"" +
                       std::to_string(l_case.m_failureReason) + "\")\n"),
            std::string::npos)
      << l_log;
}

INSTANTIATE_TEST_SUITE_P(Refused, RefusalTest, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<RefusalCase>& i_info) {
                           return std::string(i_info.param.m_name);
                         });

TEST(ReadArguments, UnusableArgumentsLeaveTheOutputAlone) {
  const std::string l_text = command("<StopCapture/>");
  // Its address marks the output as untouched. It lives on the stack, so the codec must neither
  // delete nor replace it.
  XMLObject l_sentinel;
  struct Case {
    const char* m_text;
    int m_length;
  } const l_cases[] = {{nullptr, 10}, {l_text.c_str(), 0}, {l_text.c_str(), -1}};
  for (const Case& l_case : l_cases) {
    XMLObject* l_message = &l_sentinel;
    clearLog();
    EXPECT_FALSE(codec().deserialize(l_case.m_text, l_case.m_length, &l_message));
    EXPECT_EQ(l_message, &l_sentinel);
    EXPECT_NE(logText().find("=== ERROR deserialize input parameter error\n"), std::string::npos);
  }
  // Without a place for the result, even a valid text is only refused.
  EXPECT_FALSE(codec().deserialize(l_text.c_str(), int(l_text.size()), nullptr));
}

TEST(ReadLength, ExactlyTheGivenBytesAreRead) {
  // The text goes on with a second message; only the first one's bytes count, and no NUL is
  // needed after them.
  const std::string l_first = command("<StopCapture/>");
  // Read to its end, this text would have content after its root element and fail to parse, as in
  // TrailingElement. Success therefore shows that the length was respected.
  const std::string l_text = l_first + command("<ForceCapture/>");
  const Read l_read = [&] {
    Read l_result;
    XMLObject* l_message = nullptr;
    l_result.m_result = codec().deserialize(l_text.data(), int(l_first.size()), &l_message);
    // The caller owns what deserialize returns, so the raw pointer is handed to the result, which
    // frees it.
    l_result.m_message.reset(l_message);
    return l_result;
  }();
  ASSERT_TRUE(l_read.m_result);
  EXPECT_EQ(l_read.m_message->getType(), XML_TYPE_COMMAND_STOP_CAPTURE);
}

// The error answer goes back through the writer; an identifier that is no UUID cannot.
TEST(ErrorAnswer, IsWrittenUnlessItsIdentifierIsMalformed) {
  const Read l_noId = read("<DeviceCommandRequest><StopCapture/></DeviceCommandRequest>");
  ASSERT_TRUE(l_noId.m_message);
  const std::string l_text = write(*l_noId.m_message);
  // The identifier is newly made in each run, so the expected text takes it from the answer
  // object. The written text ends in a newline.
  EXPECT_EQ(l_text, "<DeviceCommandResponse requestId=\"" + l_noId.m_message->getRequestId() +
                        "\"><Return value=\"Failure\" failureReason=\"InvalidRequest_XMLError\"/>"
                        "</DeviceCommandResponse>\n");
  // The external validator must agree with the codec that the answer meets the complete
  // description.
  EXPECT_EQ(xmllint("DeviceCommandResponse", "complete", l_text), 0);

  const Read l_badId = read(command("<StopCapture/>", "12345"));
  ASSERT_TRUE(l_badId.m_message);
  // The answer repeats "12345", and sent messages pass the same two schema stages, so the writer
  // refuses it and nothing can be sent back.
  EXPECT_EQ(write(*l_badId.m_message), "<refused>");
}

}  // namespace
