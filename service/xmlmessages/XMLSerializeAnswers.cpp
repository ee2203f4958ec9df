// Writers of the command answers and of the device events on the XML server connection.
#include "XMLMessages.h"

#include "DeviceCommandResponse.h"
#include "DeviceEventRequest.h"
#include "XMLWriter.h"

// Writes the kinds of command answer that share requestId and Return; the casts below add the part
// peculiar to StartCapture or Subscribe. Since && stops at the first failure, finish is reached
// only if all the attributes were set.
bool XMLMessages::serializeDeviceCommandResponse(const XMLObject* i_message,
                                                 unsigned char** o_buffer, int* o_size) {
  const auto* l_message = dynamic_cast<const ReturnResponse*>(i_message);
  if (!l_message) return false;
  XMLWriter l_writer(*this, "XMLMessages::serializeDeviceCommandResponse", ROOT_COMMAND_RESPONSE);
  const xmlNodePtr l_root = l_writer.root();
  const xmlNodePtr l_return = l_writer.addChild(l_root, "Return");
  bool l_ok =
      l_writer.setText(l_root, "requestId", l_message->getRequestId()) &&
      l_writer.setCode(l_return, "value", m_returnValueTexts, l_message->getReturnValue()) &&
      l_writer.setCode(l_return, "failureReason", m_failureReasonTexts,
                       l_message->getFailureReason());
  // The cast gives null for another kind of answer, which then skips this part; the Subscribe cast
  // below works the same way.
  const auto* l_start = dynamic_cast<const DeviceCommandResponseStartCapture*>(i_message);
  // An answer without a URI gets no Video element at all, rather than one with an empty videoURI.
  if (l_start && !l_start->getVideoURI().empty())
    l_ok = l_ok &&
           l_writer.setText(l_writer.addChild(l_root, "Video"), "videoURI", l_start->getVideoURI());
  const auto* l_subscribe = dynamic_cast<const DeviceCommandResponseSubscribe*>(i_message);
  // getDetected has three outcomes: 0 leaves State out, 1 writes true, and another value, such as
  // 2, writes false.
  if (l_subscribe && l_subscribe->getDetected() != 0)
    l_ok = l_ok && l_writer.setBool(l_writer.addChild(l_root, "State"), "detected",
                                    l_subscribe->getDetected() == 1);
  return l_ok && l_writer.finish(o_buffer, o_size);
}

// A message of another class is refused before a document is begun. requestId goes on the root and
// sampleURI on the CaptureComplete child; finish must come last, once the tree is complete.
bool XMLMessages::serializeCaptureCompleteRequest(const XMLObject* i_message,
                                                  unsigned char** o_buffer, int* o_size) {
  const auto* l_message = dynamic_cast<const DeviceEventRequestCaptureComplete*>(i_message);
  if (!l_message) return false;
  XMLWriter l_writer(*this, "XMLMessages::serializeCaptureCompleteRequest", ROOT_EVENT_REQUEST);
  const xmlNodePtr l_root = l_writer.root();
  const xmlNodePtr l_complete = l_writer.addChild(l_root, "CaptureComplete");
  return l_writer.setText(l_root, "requestId", l_message->getRequestId()) &&
         l_writer.setText(l_complete, "sampleURI", l_message->getSampleURI()) &&
         l_writer.finish(o_buffer, o_size);
}

// Here detected is written whatever its value, unlike the State of a Subscribe answer, which is
// left out for 0.
bool XMLMessages::serializeDetectionEventRequest(const XMLObject* i_message,
                                                 unsigned char** o_buffer, int* o_size) {
  const auto* l_message = dynamic_cast<const DeviceEventRequestDetection*>(i_message);
  if (!l_message) return false;
  XMLWriter l_writer(*this, "XMLMessages::serializeDetectionEventRequest", ROOT_EVENT_REQUEST);
  const xmlNodePtr l_root = l_writer.root();
  const xmlNodePtr l_detection = l_writer.addChild(l_root, "Detection");
  return l_writer.setText(l_root, "requestId", l_message->getRequestId()) &&
         l_writer.setBool(l_detection, "detected", l_message->getDetected()) &&
         l_writer.finish(o_buffer, o_size);
}

// An event without messages is refused before the writer is created, and serialize then logs the
// failure. Otherwise each entry becomes one Message element, in the order of the list.
bool XMLMessages::serializeUserFeedbackEventRequest(const XMLObject* i_message,
                                                    unsigned char** o_buffer, int* o_size) {
  const auto* l_message = dynamic_cast<const DeviceEventRequestUserFeedback*>(i_message);
  if (!l_message || l_message->getMessages().empty()) return false;
  XMLWriter l_writer(*this, "XMLMessages::serializeUserFeedbackEventRequest", ROOT_EVENT_REQUEST);
  const xmlNodePtr l_root = l_writer.root();
  const xmlNodePtr l_feedback = l_writer.addChild(l_root, "UserFeedback");
  bool l_ok = l_writer.setText(l_root, "requestId", l_message->getRequestId());
  // After a failure the loop still adds nodes, but l_ok keeps the setters from running and finish
  // from being called.
  for (const UserFeedbackMessage& l_entry : l_message->getMessages()) {
    const xmlNodePtr l_node = l_writer.addChild(l_feedback, "Message");
    // A null description leaves the attribute out; an empty string is not null, so it still goes
    // to setText.
    l_ok =
        l_ok &&
        l_writer.setCode(l_node, "biometricPosition", m_positionTexts,
                         l_entry.m_biometricPosition) &&
        l_writer.setCode(l_node, "action", m_actionTexts, l_entry.m_action) &&
        (!l_entry.m_description || l_writer.setText(l_node, "description", l_entry.m_description));
  }
  return l_ok && l_writer.finish(o_buffer, o_size);
}

// As with user feedback, an empty list is a failure, not an event with an empty Quality element.
bool XMLMessages::serializeQualityEventRequest(const XMLObject* i_message, unsigned char** o_buffer,
                                               int* o_size) {
  const auto* l_message = dynamic_cast<const DeviceEventRequestQuality*>(i_message);
  if (!l_message || l_message->getQualities().empty()) return false;
  XMLWriter l_writer(*this, "XMLMessages::serializeQualityEventRequest", ROOT_EVENT_REQUEST);
  const xmlNodePtr l_root = l_writer.root();
  const xmlNodePtr l_quality = l_writer.addChild(l_root, "Quality");
  bool l_ok = l_writer.setText(l_root, "requestId", l_message->getRequestId());
  for (const BiometricQuality& l_entry : l_message->getQualities()) {
    const xmlNodePtr l_node = l_writer.addChild(l_quality, "BiometricQuality");
    // The position is optional: 0, which the table calls "Unknown", is left out and the entry
    // carries just its score. An entry with position 2 and score 80 gets biometricPosition
    // "RightIndex" and score 80.
    l_ok = l_ok &&
           (l_entry.m_biometricPosition == 0 ||
            l_writer.setCode(l_node, "biometricPosition", m_positionTexts,
                             l_entry.m_biometricPosition)) &&
           l_writer.setInt(l_node, "score", l_entry.m_score);
  }
  return l_ok && l_writer.finish(o_buffer, o_size);
}

// Needs at least one box. A single attribute that can't be set fails the whole message, including
// the boxes already added, because finish is then skipped.
bool XMLMessages::serializeBioBoundingBoxesEventRequest(const XMLObject* i_message,
                                                        unsigned char** o_buffer, int* o_size) {
  const auto* l_message = dynamic_cast<const DeviceEventRequestBioBoundingBoxes*>(i_message);
  if (!l_message || l_message->getBoundingBoxes().empty()) return false;
  XMLWriter l_writer(*this, "XMLMessages::serializeBioBoundingBoxesEventRequest",
                     ROOT_EVENT_REQUEST);
  const xmlNodePtr l_root = l_writer.root();
  const xmlNodePtr l_boxes = l_writer.addChild(l_root, "BiometricBoundingBoxes");
  bool l_ok = l_writer.setText(l_root, "requestId", l_message->getRequestId());
  for (const BiometricBoundingBox& l_entry : l_message->getBoundingBoxes()) {
    const xmlNodePtr l_node = l_writer.addChild(l_boxes, "BiometricBoundingBox");
    // Unlike in the quality event, position 0 is not left out here: it goes through the table like
    // the other codes, where its text is "Unknown". The four numbers are passed on as they are,
    // zero included.
    l_ok = l_ok &&
           l_writer.setCode(l_node, "biometricPosition", m_positionTexts,
                            l_entry.m_biometricPosition) &&
           l_writer.setInt(l_node, "startingColumn", l_entry.m_startingColumn) &&
           l_writer.setInt(l_node, "startingLine", l_entry.m_startingLine) &&
           l_writer.setInt(l_node, "width", l_entry.m_width) &&
           l_writer.setInt(l_node, "height", l_entry.m_height);
  }
  return l_ok && l_writer.finish(o_buffer, o_size);
}
