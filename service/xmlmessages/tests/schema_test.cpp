// The schema files judged by xmllint: sample messages of every root against both stages.
#include "xml_test_support.h"

#include <gtest/gtest.h>

using namespace xmltest;

namespace {

// Each row pairs one hand-written XML document with the verdict expected from each of the two
// schema stages, and the parameterised test below turns a row into two xmllint runs. The samples
// are put together as plain strings by with() and arrival(), not by the codec, so the schemas are
// judged apart from what the writer produces. The string constants joined in the rows must stay
// defined above the table, because objects within one source file are initialised from top to
// bottom.
struct SchemaCase {
  // Becomes part of the gtest name, so it has to be non-empty, unique within the table and made of
  // letters, digits or underscores.
  const char* m_name;
  const char* m_root;
  std::string m_text;
  // Covers elements, their order and number, and which attributes may or must appear. An id of "x"
  // or a heartBeat of "2.5" still passes here, whereas a missing requestId or an extra volume
  // attribute fails.
  bool m_general;   // passes the general structure
  // Differs from m_general where only a value is wrong, such as ledColor "Undefined" or
  // failureReason "Busy". No row expects a text to pass here after failing the general stage.
  bool m_complete;  // passes the complete description
};

// Body and id are inserted without escaping, so callers pass finished markup. The result carries a
// requestId whatever the id is, which is why the rows for a missing id and for a root in a
// namespace spell out their whole text.
std::string with(const char* i_root, const std::string& i_body, const std::string& i_id = kId) {
  return std::string("<") + i_root + " requestId=\"" + i_id + "\">" + i_body + "</" + i_root + ">";
}

// SIZE in capitals is a placeholder that arrival() fills in. The search is case-sensitive, so the
// lower-case size attributes before it are passed over and the video size stays at 400,375.
const std::string kFormats =
    "<VideoFormats><VideoFormat videoFormatId=\"1\" modality=\"FingerprintSlap\"><FrameType "
    "biometricPosition=\"Unknown\" size=\"400,375\" pixelFormat=\"Gray8\" pixelResolution=\"1\"/>"
    "</VideoFormat></VideoFormats><SampleFormats><SampleFormat formatId=\"1\" "
    "sampleFormatId=\"ISO_IEC_19794_4_2005\" views=\"1\" size=\"SIZE\" pixelResolution=\"5\"/>"
    "</SampleFormats>";

// i_capabilities lands directly behind the element name, so a non-empty value must begin with a
// space, as in the row that passes a video attribute of "maybe".
std::string arrival(const std::string& i_size, const std::string& i_capabilities = "") {
  std::string l_formats = kFormats;
  // Edits the local copy, so kFormats keeps its placeholder for the next call. If the placeholder
  // were gone, find would return npos and replace would throw std::out_of_range while the table is
  // being built.
  l_formats.replace(l_formats.find("SIZE"), 4, i_size);
  return with("DeviceManagerEventRequest",
              "<Arrival trelmName=\"t\" deviceURI=\"u\" modality=\"FingerprintSlap\" "
              "deviceMake=\"m\" deviceModel=\"d\" hardwareRev=\"h\" firmwareRev=\"f\" "
              "serialNumber=\"s\"><Capabilities" +
                  i_capabilities + ">" + l_formats + "</Capabilities></Arrival>");
}

const std::string kStart =
    "<StartCapture biometricPosition=\"RightSlap\" allowManualCapture=\"true\"/>";
const std::string kBuzzer = "<SetBuzzer frequency=\"1\" duration=\"2\"/>";
const std::string kReturn = "<Return value=\"Success\" failureReason=\"Success\"/>";

// Start followed by buzzer passes both stages, the reverse order fails both, and so does the
// buzzer given twice: commands form a sequence in which this one may appear once.
const SchemaCase kCases[] = {
    {"CommandsInSequence", "DeviceCommandRequest", with("DeviceCommandRequest", kStart + kBuzzer),
     true, true},
    {"CommandsOutOfSequence", "DeviceCommandRequest",
     with("DeviceCommandRequest", kBuzzer + kStart), false, false},
    {"SameCommandTwice", "DeviceCommandRequest", with("DeviceCommandRequest", kBuzzer + kBuzzer),
     false, false},
    {"RootInNamespace", "DeviceCommandRequest",
     "<DeviceCommandRequest xmlns=\"urn:dm\" requestId=\"" + kId +
         "\"><StopCapture/></DeviceCommandRequest>",
     false, false},
    {"UpperCaseId", "DeviceCommandRequest",
     with("DeviceCommandRequest", "<StopCapture/>", "0123ABCD-0000-4000-8000-0123456789AB"), true,
     true},
    {"IdNotAUuid", "DeviceCommandRequest", with("DeviceCommandRequest", "<StopCapture/>", "x"),
     true, false},
    {"IdMissing", "DeviceCommandRequest",
     "<DeviceCommandRequest><StopCapture/></DeviceCommandRequest>", false, false},
    {"SubscribeWithoutEvent", "DeviceCommandRequest", with("DeviceCommandRequest", "<Subscribe/>"),
     false, false},
    {"BooleanAsDigit", "DeviceCommandRequest",
     with("DeviceCommandRequest",
          "<StartCapture biometricPosition=\"RightSlap\" allowManualCapture=\"1\"/>"),
     true, true},
    {"BooleanAsWord", "DeviceCommandRequest",
     with("DeviceCommandRequest",
          "<StartCapture biometricPosition=\"RightSlap\" allowManualCapture=\"yes\"/>"),
     true, false},
    {"UndefinedColour", "DeviceCommandRequest",
     with("DeviceCommandRequest",
          "<SetLedsState><LedState ledIndex=\"1\" ledEnabled=\"true\" ledColor=\"Undefined\"/>"
          "</SetLedsState>"),
     true, false},
    {"UnknownAttribute", "DeviceCommandRequest",
     with("DeviceCommandRequest", "<SetBuzzer frequency=\"1\" duration=\"2\" volume=\"3\"/>"),
     false, false},
    {"UntypedCommandTakesAnything", "DeviceCommandRequest",
     with("DeviceCommandRequest", "<ReCalibrateDevice mode=\"x\"><Step/></ReCalibrateDevice>"),
     true, true},
    {"UserFeedbackWithoutMessage", "DeviceEventRequest",
     with("DeviceEventRequest", "<UserFeedback/>"), true, true},
    {"QualityWithoutEntry", "DeviceEventRequest", with("DeviceEventRequest", "<Quality/>"), false,
     false},
    {"BoxesWithoutEntry", "DeviceEventRequest",
     with("DeviceEventRequest", "<BiometricBoundingBoxes/>"), false, false},
    {"DetectionEvent", "DeviceEventRequest",
     with("DeviceEventRequest", "<Detection detected=\"false\"/>"), true, true},
    {"SizeOfFullImage", "DeviceManagerEventRequest", arrival("1500,1600"), true, true},
    {"SizeOthers", "DeviceManagerEventRequest", arrival("Others"), true, true},
    {"SizeWithLetter", "DeviceManagerEventRequest", arrival("1500x1600"), true, false},
    {"CapabilityNotBoolean", "DeviceManagerEventRequest", arrival("Others", " video=\"maybe\""),
     true, false},
    {"ArrivalWithoutCapabilities", "DeviceManagerEventRequest",
     with("DeviceManagerEventRequest",
          "<Arrival trelmName=\"t\" deviceURI=\"u\" modality=\"Face\" deviceMake=\"m\" "
          "deviceModel=\"d\" hardwareRev=\"h\" firmwareRev=\"f\" serialNumber=\"s\"/>"),
     false, false},
    {"ConnectWithApp", "DeviceManagerEventRequest",
     with("DeviceManagerEventRequest",
          "<Connect apiVersion=\"1\"><Trelm vendor=\"v\" trelmName=\"n\" trelmVersion=\"1\"/>"
          "<APP vendor=\"v\" appName=\"a\" appVersion=\"2\"/></Connect>"),
     true, true},
    {"ConnectAnswer", "DeviceManagerEventResponse",
     with("DeviceManagerEventResponse",
          "<ConnectResponse apiVersion=\"1\" vendor=\"v\" dmName=\"d\" dmVersion=\"1\" "
          "heartBeat=\"5\"/>" +
              kReturn),
     true, true},
    {"ConnectAnswerAfterReturn", "DeviceManagerEventResponse",
     with("DeviceManagerEventResponse",
          kReturn + "<ConnectResponse apiVersion=\"1\" vendor=\"v\" dmName=\"d\" dmVersion=\"1\" "
                    "heartBeat=\"5\"/>"),
     false, false},
    {"HeartBeatNotInt", "DeviceManagerEventResponse",
     with("DeviceManagerEventResponse",
          "<ConnectResponse apiVersion=\"1\" vendor=\"v\" dmName=\"d\" dmVersion=\"1\" "
          "heartBeat=\"2.5\"/>" +
              kReturn),
     true, false},
    {"AnswerWithStateAndVideo", "DeviceCommandResponse",
     with("DeviceCommandResponse", kReturn + "<State detected=\"true\"/><Video videoURI=\"a:1\"/>"),
     true, true},
    {"AnswerWithoutReturn", "DeviceCommandResponse", with("DeviceCommandResponse", ""), false,
     false},
    {"EventAnswer", "DeviceEventResponse", with("DeviceEventResponse", kReturn), true, true},
    {"EventAnswerUnknownReason", "DeviceEventResponse",
     with("DeviceEventResponse", "<Return value=\"Failure\" failureReason=\"Busy\"/>"), true,
     false},
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of SchemaCase.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const SchemaCase& i_case, std::ostream* o_stream) { *o_stream << i_case.m_name; }

class SchemaTest : public testing::TestWithParam<SchemaCase> {};

TEST_P(SchemaTest, XmllintAgrees) {
  const SchemaCase& l_case = GetParam();
  // A result of 0 means accepted and any other value counts as rejected. Both checks are EXPECT,
  // so a wrong general verdict does not hide the complete one.
  EXPECT_EQ(xmllint(l_case.m_root, "general", l_case.m_text) == 0, l_case.m_general);
  EXPECT_EQ(xmllint(l_case.m_root, "complete", l_case.m_text) == 0, l_case.m_complete);
}

INSTANTIATE_TEST_SUITE_P(Samples, SchemaTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SchemaCase>& i_info) {
                           return std::string(i_info.param.m_name);
                         });

TEST(SchemaCompilation, EveryEmbeddedSchemaCompiles) {
  // Drops lines left by earlier tests, so the search below sees only what this codec logs.
  clearLog();
  { const XMLMessages l_codec; }
  // Runs after the inner block has destroyed the codec, so messages from its whole lifetime are
  // covered. Only lines with this exact beginning fail the test; the full log is printed to show
  // which.
  EXPECT_EQ(logText().find("=== ERROR No "), std::string::npos) << logText();
}

}  // namespace
