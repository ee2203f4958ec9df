// The message classes: what a new message holds, the Subscribe assignment, request identifiers.
#include "DeviceCommandRequest.h"
#include "DeviceCommandResponse.h"
#include "DeviceEventRequest.h"
#include "DeviceEventResponse.h"
#include "DeviceManagerEventRequest.h"
#include "DeviceManagerEventResponse.h"
#include "RequestId.h"
#include "xml_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace {

// Checks the message classes without any XML: the type code and defaults of a new object, what
// assigning one Subscribe to another copies, and the form of new request identifiers. A table
// pairs a factory for each class with its expected code, and one loop runs the same checks over
// all of them through the base class pointer.
struct TypeCase {
  std::function<XMLObject*()> m_make;
  int m_type;
};

TEST(MessageModel, EveryClassCarriesItsTypeAndNoIdentifier) {
  // The codes are written as plain numbers, not as the XML_TYPE constants, so that a changed
  // constant fails here instead of changing both sides of the comparison.
  const TypeCase l_cases[] = {
      {[] { return new DeviceManagerEventRequestConnect(); }, 1},
      {[] { return new DeviceManagerEventRequestArrival(); }, 2},
      {[] { return new DeviceManagerEventRequestRemoval(); }, 3},
      {[] { return new DeviceManagerEventRequestPing(); }, 4},
      {[] { return new DeviceManagerEventResponse(); }, 10},
      {[] { return new DeviceManagerEventResponseConnect(); }, 11},
      {[] { return new DeviceCommandRequestStartCapture(); }, 21},
      {[] { return new DeviceCommandRequestForceCapture(); }, 22},
      {[] { return new DeviceCommandRequestStopCapture(); }, 23},
      {[] { return new DeviceCommandRequestSubscribe(); }, 24},
      {[] { return new DeviceCommandRequestGetInformation(); }, 25},
      {[] { return new DeviceCommandRequestSetCaptureParameters(); }, 26},
      {[] { return new DeviceCommandRequestCalibrateDevice(); }, 27},
      {[] { return new DeviceCommandRequestSetLedsState(); }, 28},
      {[] { return new DeviceCommandRequestSetBuzzer(); }, 29},
      {[] { return new DeviceCommandResponse(); }, 30},
      {[] { return new DeviceCommandResponseStartCapture(); }, 31},
      {[] { return new DeviceCommandResponseSubscribe(); }, 34},
      {[] { return new DeviceCommandResponseGetInformation(); }, 35},
      {[] { return new DeviceEventRequestCaptureComplete(); }, 41},
      {[] { return new DeviceEventRequestUserFeedback(); }, 43},
      {[] { return new DeviceEventRequestQuality(); }, 44},
      {[] { return new DeviceEventRequestBioBoundingBoxes(); }, 45},
      {[] { return new DeviceEventResponse(); }, 50},
  };
  for (const TypeCase& l_case : l_cases) {
    const std::unique_ptr<XMLObject> l_message(l_case.m_make());
    EXPECT_EQ(l_message->getType(), l_case.m_type);
    EXPECT_EQ(l_message->getRequestId(), "");
    // Only answers derive from ReturnResponse; for requests and commands the cast gives null and
    // the two checks are skipped. An answer must start as a success, so code that reports a
    // failure has to set both values.
    if (const auto* l_answer = dynamic_cast<const ReturnResponse*>(l_message.get())) {
      EXPECT_EQ(l_answer->getReturnValue(), RETURN_VALUE_SUCCESS) << l_case.m_type;
      EXPECT_EQ(l_answer->getFailureReason(), FAILURE_REASON_SUCCESS) << l_case.m_type;
    }
  }
  EXPECT_EQ(XMLObject().getType(), -1);
  const DeviceCommandResponseGetInformation l_information;
  EXPECT_EQ(l_information.getModality(), MODALITY_FINGERPRINT_SLAP);
  EXPECT_EQ(l_information.getReturnValue(), RETURN_VALUE_SUCCESS);
}

TEST(MessageModel, SubscribeAssignmentTakesTheFlagsOnly) {
  DeviceCommandRequestSubscribe l_source;
  l_source.setRequestId("source");
  l_source.setDetection(true);
  l_source.setDetectionEmbedded(true);
  l_source.setUserFeedbackEmbedded(true);
  l_source.setQuality(true);
  l_source.setBioBoundingBoxes(true);
  l_source.setBioBoundingBoxesEmbedded(true);
  DeviceCommandRequestSubscribe l_target;
  // The target starts with two flags that are false in the source. Both must be false afterwards,
  // which shows that assignment overwrites the flags and does not merge them.
  l_target.setRequestId("target");
  l_target.setUserFeedback(true);
  l_target.setQualityEmbedded(true);
  l_target = l_source;
  // The identifier belongs to the message and not to the subscription, so it survives the
  // assignment.
  EXPECT_EQ(l_target.getRequestId(), "target");
  EXPECT_EQ(l_target.getType(), XML_TYPE_COMMAND_SUBSCRIBE);
  EXPECT_TRUE(l_target.getDetection());
  EXPECT_TRUE(l_target.getDetectionEmbedded());
  // The two flags of a category are copied independently: here the embedded one is true while the
  // category itself is off.
  EXPECT_FALSE(l_target.getUserFeedback());
  EXPECT_TRUE(l_target.getUserFeedbackEmbedded());
  EXPECT_TRUE(l_target.getQuality());
  EXPECT_FALSE(l_target.getQualityEmbedded());
  EXPECT_TRUE(l_target.getBioBoundingBoxes());
  EXPECT_TRUE(l_target.getBioBoundingBoxesEmbedded());
}

TEST(RequestId, NewIdentifiersAreDistinctLowerCaseUuids) {
  std::set<std::string> l_seen;
  for (int l_i = 0; l_i < 100; ++l_i) {
    const std::string l_id = newRequestId();
    EXPECT_TRUE(xmltest::isFreshId(l_id)) << l_id;
    l_seen.insert(l_id);
  }
  // The set drops duplicates, so a size of 100 means that no identifier came twice.
  EXPECT_EQ(l_seen.size(), 100u);
}

}  // namespace
