// The texts the codec writes for every sent message type, checked character by character and
// by xmllint against both schemas of their root; and the messages it refuses to write.
#include "DeviceCommandRequest.h"
#include "DeviceCommandResponse.h"
#include "DeviceEventRequest.h"
#include "DeviceEventResponse.h"
#include "DeviceManagerEventRequest.h"
#include "xml_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace xmltest;

namespace {

// Fills in one fixed scanner that both the accepted and the refused messages are built from. It
// takes the arrival type, yet the GetInformation answer is passed in as well, being derived from
// it. The values must match kDevice and kCapabilities character by character, so a change here
// needs the same change there. The request id is set too, which is why rows using this helper wrap
// the pointer themselves instead of calling withId().
void describeScanner(DeviceManagerEventRequestArrival* io_device) {
  io_device->setRequestId(kId);
  io_device->setTrelmName("Quarv Trelm");
  io_device->setDeviceURI("127.0.0.1:9000");
  io_device->setDeviceMake("Talvex");
  io_device->setDeviceModel("Dravik 100");
  io_device->setHardwareRev("1.1.0");
  io_device->setFirmwareRev("2.0.0");
  io_device->setSerialNumber("SN-17");
  // Only these two capabilities are switched on. The other four are left as constructed and are
  // expected in the text as "false", so the rows also pin those defaults.
  io_device->setVideo(true);
  io_device->setAutoCapture(true);
  // The last number of each entry, 7 and 8 here and 9 in the sample format, has no counterpart in
  // the expected text. The ids 1 and 3 leave a gap, so a writer that numbered the formats by
  // position would be caught.
  io_device->setVideoFormats(
      {{1, MODALITY_FINGERPRINT_SLAP, POSITION_UNKNOWN, SIZE_400_375, "Gray8", "125ppi", 7},
       {3, MODALITY_FINGERPRINT_SLAP, POSITION_BOTH_THUMBS, SIZE_1500_1600, "Gray8", "500ppi", 8}});
  io_device->setSampleFormats({{1, FORMAT_ISO_IEC_19794_4_2005, 1, SIZE_1500_1600, "500ppi", 9}});
}

// Shared by the Arrival element and the RunningDeviceInfo element, which carry the same attributes
// in the same order; the latter adds trelmVersion at the end. The modality is not set by
// describeScanner(), so its value comes from the message or its writer.
const std::string kDevice =
    "trelmName=\"Quarv Trelm\" deviceURI=\"127.0.0.1:9000\" modality=\"FingerprintSlap\" "
    "deviceMake=\"Talvex\" deviceModel=\"Dravik 100\" hardwareRev=\"1.1.0\" "
    "firmwareRev=\"2.0.0\" serialNumber=\"SN-17\"";
// All six flags are expected, including the false ones, so leaving out a false flag would break
// the comparison. Video formats come before sample formats, and each list keeps the order in which
// it was set.
const std::string kCapabilities =
    "<Capabilities detection=\"false\" video=\"true\" autoCapture=\"true\" "
    "disableAutoCapture=\"false\" userFeedback=\"false\" graphicalFeedback=\"false\">"
    "<VideoFormats><VideoFormat videoFormatId=\"1\" modality=\"FingerprintSlap\">"
    "<FrameType biometricPosition=\"Unknown\" size=\"400,375\" pixelFormat=\"Gray8\" "
    "pixelResolution=\"125ppi\"/></VideoFormat>"
    "<VideoFormat videoFormatId=\"3\" modality=\"FingerprintSlap\">"
    "<FrameType biometricPosition=\"BothThumbs\" size=\"1500,1600\" pixelFormat=\"Gray8\" "
    "pixelResolution=\"500ppi\"/></VideoFormat></VideoFormats>"
    "<SampleFormats><SampleFormat formatId=\"1\" sampleFormatId=\"ISO_IEC_19794_4_2005\" "
    "views=\"1\" size=\"1500,1600\" pixelResolution=\"500ppi\"/></SampleFormats></Capabilities>";

// Takes ownership of a message created with new and returns it as the base type, so that the
// lambdas ending in this call all deduce the return type m_make needs. Deleting through that base
// pointer relies on XMLObject having a virtual destructor. It overwrites any id set before, so
// rows about a bad or missing id must not use it.
template <class T>
std::unique_ptr<XMLObject> withId(T* i_message) {
  i_message->setRequestId(kId);
  return std::unique_ptr<XMLObject>(i_message);
}

struct WriteCase {
  const char* m_name;
  // A factory instead of a finished message, because ValuesIn copies the rows and a unique_ptr
  // member would make them impossible to copy. Each call yields a fresh message owned by the test.
  std::function<std::unique_ptr<XMLObject>()> m_make;
  const char* m_root;
  std::string m_text;  // without the trailing line feed
};

// Texts are compared as strings, so attribute order, quoting and the absence of white space
// between elements all count, even where two forms would mean the same XML.
const WriteCase kWrites[] = {
    {"Connect",
     [] {
       // Nothing about an application is set, and the expected Connect holds the Trelm element
       // alone.
       auto* l_m = new DeviceManagerEventRequestConnect();
       l_m->setApiVersion("1.0.0.0");
       l_m->setVendor("Talvex");
       l_m->setTrelmName("Quarv Trelm");
       l_m->setTrelmVersion("4.3.2");
       return withId(l_m);
     },
     "DeviceManagerEventRequest",
     "<DeviceManagerEventRequest requestId=\"" + kId +
         "\"><Connect apiVersion=\"1.0.0.0\"><Trelm vendor=\"Talvex\" trelmName=\"Quarv Trelm\" "
         "trelmVersion=\"4.3.2\"/></Connect></DeviceManagerEventRequest>"},
    {"Arrival",
     [] {
       auto* l_m = new DeviceManagerEventRequestArrival();
       describeScanner(l_m);
       return std::unique_ptr<XMLObject>(l_m);
     },
     "DeviceManagerEventRequest",
     "<DeviceManagerEventRequest requestId=\"" + kId + "\"><Arrival " + kDevice + ">" +
         kCapabilities + "</Arrival></DeviceManagerEventRequest>"},
    {"Removal",
     [] {
       auto* l_m = new DeviceManagerEventRequestRemoval();
       l_m->setDeviceURI("127.0.0.1:9000");
       return withId(l_m);
     },
     "DeviceManagerEventRequest",
     "<DeviceManagerEventRequest requestId=\"" + kId +
         "\"><Removal deviceURI=\"127.0.0.1:9000\"/></DeviceManagerEventRequest>"},
    {"Ping",
     [] {
       auto* l_m = new DeviceManagerEventRequestPing();
       l_m->setTrelmName("Quarv Trelm");
       return withId(l_m);
     },
     "DeviceManagerEventRequest",
     "<DeviceManagerEventRequest requestId=\"" + kId +
         "\"><Ping trelmName=\"Quarv Trelm\"/></DeviceManagerEventRequest>"},
    {"CommandAnswer",
     [] {
       auto* l_m = new DeviceCommandResponse();
       // The expected text turns this pair of constants into "Failure" and a reason with the
       // prefix InvalidRequest_, so the written name is not simply the constant's name in another
       // case.
       l_m->setReturnValue(RETURN_VALUE_FAILURE);
       l_m->setFailureReason(FAILURE_REASON_CAPTURE_ALREADY_IN_PROGRESS);
       return withId(l_m);
     },
     "DeviceCommandResponse",
     "<DeviceCommandResponse requestId=\"" + kId +
         "\"><Return value=\"Failure\" failureReason=\"InvalidRequest_CaptureAlreadyInProgress\"/>"
         "</DeviceCommandResponse>"},
    {"StartCaptureAnswerWithVideo",
     [] {
       // Neither return value nor failure reason is set, yet Success is expected for both: a newly
       // made answer reports success until told otherwise.
       auto* l_m = new DeviceCommandResponseStartCapture();
       l_m->setVideoURI("127.0.0.1:9001");
       return withId(l_m);
     },
     "DeviceCommandResponse",
     "<DeviceCommandResponse requestId=\"" + kId +
         "\"><Return value=\"Success\" failureReason=\"Success\"/><Video "
         "videoURI=\"127.0.0.1:9001\"/></DeviceCommandResponse>"},
    {"StartCaptureAnswerWithoutVideo",
     [] {
       // With no video URI set, the Video element is left out altogether and not written with an
       // empty attribute.
       auto* l_m = new DeviceCommandResponseStartCapture();
       l_m->setReturnValue(RETURN_VALUE_FAILURE);
       l_m->setFailureReason(FAILURE_REASON_CALIBRATION_IN_PROGRESS);
       return withId(l_m);
     },
     "DeviceCommandResponse",
     "<DeviceCommandResponse requestId=\"" + kId +
         "\"><Return value=\"Failure\" failureReason=\"InvalidRequest_CalibrationInProgress\"/>"
         "</DeviceCommandResponse>"},
    {"SubscribeAnswerWithoutState", [] { return withId(new DeviceCommandResponseSubscribe()); },
     "DeviceCommandResponse",
     "<DeviceCommandResponse requestId=\"" + kId +
         "\"><Return value=\"Success\" failureReason=\"Success\"/></DeviceCommandResponse>"},
    {"SubscribeAnswerDetected",
     [] {
       auto* l_m = new DeviceCommandResponseSubscribe();
       // The detected state has three outcomes: 1 writes "true", 2 writes "false", and an
       // untouched message, as in the row before, writes no State element. It must not be treated
       // as a plain boolean, since 2 would then count as true.
       l_m->setDetected(1);
       return withId(l_m);
     },
     "DeviceCommandResponse",
     "<DeviceCommandResponse requestId=\"" + kId +
         "\"><Return value=\"Success\" failureReason=\"Success\"/><State detected=\"true\"/>"
         "</DeviceCommandResponse>"},
    {"SubscribeAnswerNotDetected",
     [] {
       auto* l_m = new DeviceCommandResponseSubscribe();
       l_m->setDetected(2);
       return withId(l_m);
     },
     "DeviceCommandResponse",
     "<DeviceCommandResponse requestId=\"" + kId +
         "\"><Return value=\"Success\" failureReason=\"Success\"/><State detected=\"false\"/>"
         "</DeviceCommandResponse>"},
    {"GetInformationAnswer",
     [] {
       auto* l_m = new DeviceCommandResponseGetInformation();
       describeScanner(l_m);
       // Set after describeScanner(), which leaves the return fields alone. The Return element is
       // expected ahead of the device information.
       l_m->setReturnValue(RETURN_VALUE_NOT_USED);
       l_m->setFailureReason(FAILURE_REASON_UNABLE_TO_PERFORM_REQUEST);
       l_m->setTrelmVersion("4.3.2");
       return std::unique_ptr<XMLObject>(l_m);
     },
     "DeviceCommandResponse",
     "<DeviceCommandResponse requestId=\"" + kId +
         "\"><Return value=\"NotUsed\" failureReason=\"UnableToPerformRequest\"/>"
         "<RunningDeviceInfo " +
         kDevice + " trelmVersion=\"4.3.2\">" + kCapabilities +
         "</RunningDeviceInfo></DeviceCommandResponse>"},
    {"CaptureComplete",
     [] {
       auto* l_m = new DeviceEventRequestCaptureComplete();
       l_m->setSampleURI("127.0.0.1:9002");
       return withId(l_m);
     },
     "DeviceEventRequest",
     "<DeviceEventRequest requestId=\"" + kId +
         "\"><CaptureComplete sampleURI=\"127.0.0.1:9002\"/></DeviceEventRequest>"},
    {"DetectionDetected",
     [] {
       auto* l_m = new DeviceEventRequestDetection();
       l_m->setDetected(true);
       return withId(l_m);
     },
     "DeviceEventRequest",
     "<DeviceEventRequest requestId=\"" + kId +
         "\"><Detection detected=\"true\"/></DeviceEventRequest>"},
    {"DetectionNotDetected", [] { return withId(new DeviceEventRequestDetection()); },
     "DeviceEventRequest",
     "<DeviceEventRequest requestId=\"" + kId +
         "\"><Detection detected=\"false\"/></DeviceEventRequest>"},
    {"UserFeedback",
     [] {
       auto* l_m = new DeviceEventRequestUserFeedback();
       // A null description drops the attribute, while the second entry shows the escaping:
       // ampersand, double quote and both angle brackets become entities. The unknown position is
       // still written out here as "Unknown".
       l_m->setMessages({{POSITION_UNKNOWN, ACTION_PRESS_HARDER, nullptr},
                         {POSITION_LEFT_SLAP, ACTION_OTHER, "dry & \"cold\" <finger>"}});
       return withId(l_m);
     },
     "DeviceEventRequest",
     "<DeviceEventRequest requestId=\"" + kId +
         "\"><UserFeedback><Message biometricPosition=\"Unknown\" action=\"PressHarder\"/>"
         "<Message biometricPosition=\"LeftSlap\" action=\"Other\" "
         "description=\"dry &amp; &quot;cold&quot; &lt;finger&gt;\"/></UserFeedback>"
         "</DeviceEventRequest>"},
    {"Quality",
     [] {
       auto* l_m = new DeviceEventRequestQuality();
       // Unlike in user feedback, an unknown position makes the writer omit biometricPosition, so
       // the first entry carries a score only. The second shows that a negative score is written
       // as it stands.
       l_m->setQualities({{POSITION_UNKNOWN, 55}, {POSITION_RIGHT_SLAP, -3}});
       return withId(l_m);
     },
     "DeviceEventRequest",
     "<DeviceEventRequest requestId=\"" + kId +
         "\"><Quality><BiometricQuality score=\"55\"/><BiometricQuality "
         "biometricPosition=\"RightSlap\" score=\"-3\"/></Quality></DeviceEventRequest>"},
    {"BoundingBoxes",
     [] {
       auto* l_m = new DeviceEventRequestBioBoundingBoxes();
       // Four different numbers make a swap visible: 10 is the starting column, 20 the starting
       // line, 170 the width and 420 the height.
       l_m->setBoundingBoxes({{POSITION_LEFT_LITTLE, 10, 20, 170, 420}});
       return withId(l_m);
     },
     "DeviceEventRequest",
     "<DeviceEventRequest requestId=\"" + kId +
         "\"><BiometricBoundingBoxes><BiometricBoundingBox biometricPosition=\"LeftLittle\" "
         "startingColumn=\"10\" startingLine=\"20\" width=\"170\" height=\"420\"/>"
         "</BiometricBoundingBoxes></DeviceEventRequest>"},
};

void PrintTo(const WriteCase& i_case, std::ostream* o_stream) { *o_stream << i_case.m_name; }

class WriteTest : public testing::TestWithParam<WriteCase> {};

// The schemas are given the text actually written, not the expected one. As the checks are EXPECT,
// a mismatch in the text still leaves both schema verdicts in the report.
TEST_P(WriteTest, TextIsExactAndPassesBothSchemas) {
  const WriteCase& l_case = GetParam();
  const std::unique_ptr<XMLObject> l_message = l_case.m_make();
  const std::string l_text = write(*l_message);
  // The codec ends a message with one line feed, which the table leaves out and this line adds.
  EXPECT_EQ(l_text, l_case.m_text + "\n");
  EXPECT_EQ(xmllint(l_case.m_root, "general", l_text), 0);
  EXPECT_EQ(xmllint(l_case.m_root, "complete", l_text), 0);
}

INSTANTIATE_TEST_SUITE_P(SentTypes, WriteTest, testing::ValuesIn(kWrites),
                         [](const testing::TestParamInfo<WriteCase>& i_info) {
                           return std::string(i_info.param.m_name);
                         });

// Describes a message that serialize() must turn down. An empty m_writerLine stands for a refusal
// that logs no failed validation; a filled one stands for a text that was rejected by the complete
// description, and names the function that reports it.
struct RefusalCase {
  const char* m_name;
  std::function<std::unique_ptr<XMLObject>()> m_make;
  const char* m_writerLine;  // expected line of the writer, or "" for none
};

const RefusalCase kRefusals[] = {
    {"ArrivalWithoutSampleFormat",
     [] {
       auto* l_m = new DeviceManagerEventRequestArrival();
       describeScanner(l_m);
       // Starts from the full scanner and empties one list, so the missing sample format is the
       // only difference from the Arrival row that is written successfully.
       l_m->setSampleFormats({});
       return std::unique_ptr<XMLObject>(l_m);
     },
     ""},
    {"GetInformationWithoutVideoFormat",
     [] {
       auto* l_m = new DeviceCommandResponseGetInformation();
       describeScanner(l_m);
       // The same check for the other list and the other message type: either list being empty is
       // enough for a refusal.
       l_m->setVideoFormats({});
       return std::unique_ptr<XMLObject>(l_m);
     },
     ""},
    {"EmptyUserFeedback", [] { return withId(new DeviceEventRequestUserFeedback()); }, ""},
    {"EmptyQuality", [] { return withId(new DeviceEventRequestQuality()); }, ""},
    {"EmptyBoundingBoxes", [] { return withId(new DeviceEventRequestBioBoundingBoxes()); }, ""},
    {"ReceivedCommand", [] { return withId(new DeviceCommandRequestStartCapture()); }, ""},
    {"ReceivedAnswer", [] { return withId(new DeviceEventResponse()); }, ""},
    {"AnswerToMalformedId",
     [] {
       // The id is set directly because withId() would replace it with a valid one. The writer's
       // own log line is expected, so a bad id is noticed by schema validation.
       auto* l_m = new DeviceCommandResponse();
       l_m->setRequestId("not-a-uuid");
       return std::unique_ptr<XMLObject>(l_m);
     },
     "=== ERROR serializeDeviceCommandResponse : DeviceCommandResponse message not validated "
     "(complete description)"},
    {"PingWithoutId",
     [] { return std::unique_ptr<XMLObject>(new DeviceManagerEventRequestPing()); },
     "=== ERROR serializePingRequest : DeviceManagerEventRequest message not validated "
     "(complete description)"},
    {"GetInformationWithUnknownSize",
     [] {
       auto* l_m = new DeviceCommandResponseGetInformation();
       describeScanner(l_m);
       // 99 is used as a size without a matching name. The refusal is expected from the complete
       // description, the stage that judges values, and the log names the shared device
       // information writer with the root of the answer.
       l_m->setSampleFormats({{1, FORMAT_ISO_IEC_19794_4_2005, 1, 99, "500ppi", 0}});
       return std::unique_ptr<XMLObject>(l_m);
     },
     "=== ERROR serializeDeviceInformation : DeviceCommandResponse message not validated "
     "(complete description)"},
    {"AnswerWithUnknownFailureReason",
     [] {
       auto* l_m = new DeviceCommandResponse();
       // The id is valid here, so the unknown reason 12 is what the complete description has to
       // reject.
       l_m->setFailureReason(12);
       return withId(l_m);
     },
     "=== ERROR serializeDeviceCommandResponse : DeviceCommandResponse message not validated "
     "(complete description)"},
    {"DetectionWithMalformedId",
     [] {
       auto* l_m = new DeviceEventRequestDetection();
       l_m->setRequestId("not-a-uuid");
       return std::unique_ptr<XMLObject>(l_m);
     },
     "=== ERROR serializeDetectionEventRequest : DeviceEventRequest message not validated "
     "(complete description)"},
    {"FeedbackWithUnknownAction",
     [] {
       auto* l_m = new DeviceEventRequestUserFeedback();
       // Action 8 plays the same part for feedback: the list is not empty, so the message gets
       // past the check behind EmptyUserFeedback and fails in validation instead.
       l_m->setMessages({{POSITION_RIGHT_INDEX, 8, nullptr}});
       return withId(l_m);
     },
     "=== ERROR serializeUserFeedbackEventRequest : DeviceEventRequest message not validated "
     "(complete description)"},
};

void PrintTo(const RefusalCase& i_case, std::ostream* o_stream) { *o_stream << i_case.m_name; }

class WriteRefusalTest : public testing::TestWithParam<RefusalCase> {};

// Checks three things about a refusal: the call returns false, the caller's output variables stay
// as they were, and the log names the message type.
TEST_P(WriteRefusalTest, NothingIsWrittenAndTheTypeIsLogged) {
  const RefusalCase& l_case = GetParam();
  const std::unique_ptr<XMLObject> l_message = l_case.m_make();
  // Placed after the message is built, so only lines from serialize() are searched.
  clearLog();
  char l_sentinel = 0;
  // The address of a local char and the length -7 are values serialize() would not produce, so
  // even a reset to null or 0 would show up as a change.
  char* l_text = &l_sentinel;
  int l_length = -7;
  EXPECT_FALSE(codec().serialize(l_message.get(), &l_text, &l_length));
  EXPECT_EQ(l_text, &l_sentinel);
  EXPECT_EQ(l_length, -7);
  const std::string l_log = logText();
  // The space after the number is part of the search: without it, type 1 would also be found in a
  // line about type 12.
  EXPECT_NE(l_log.find("=== ERROR Serialize message type =  " +
                       std::to_string(l_message->getType()) + " "),
            std::string::npos)
      << l_log;
  // For rows without a writer line, the absence of "not validated" is checked, so a refusal that
  // moved from an early check to schema validation would fail the test.
  if (*l_case.m_writerLine)
    EXPECT_NE(l_log.find(l_case.m_writerLine), std::string::npos) << l_log;
  else
    EXPECT_EQ(l_log.find("not validated"), std::string::npos) << l_log;
}

INSTANTIATE_TEST_SUITE_P(Refusals, WriteRefusalTest, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<RefusalCase>& i_info) {
                           return std::string(i_info.param.m_name);
                         });

// Each call has exactly one null argument, so each of the three is tested by itself.
TEST(WriteArguments, NullArgumentsAreRefusedSilently) {
  DeviceManagerEventRequestPing l_ping;
  // Gives the message an id, so that a missing one cannot be the cause of the refusals below.
  l_ping.setRequestId(kId);
  char* l_text = nullptr;
  int l_length = 0;
  clearLog();
  EXPECT_FALSE(codec().serialize(nullptr, &l_text, &l_length));
  EXPECT_FALSE(codec().serialize(&l_ping, nullptr, &l_length));
  EXPECT_FALSE(codec().serialize(&l_ping, &l_text, nullptr));
  // One look at the log covers all three calls, as it was cleared before the first. This differs
  // from the refusals above, where the message type must be logged.
  EXPECT_EQ(logText(), "");
}

}  // namespace
