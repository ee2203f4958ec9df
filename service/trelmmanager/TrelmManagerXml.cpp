/*
 * Serves the application's XML connection in both directions. Received chunks are cut into
 * messages and deserialized; commands go to the request queue, while the answer to a
 * capture-complete event is handled at once in the callback and closes the capture servers. The
 * send methods serialize an answer or event and write it to the same server. m_captureComplete
 * links this code to sendCaptureCompleteRequest, which keeps the identifier awaited here.
 */
#include "TrelmManager.h"

#include "DeviceCommandResponse.h"
#include "DeviceEventResponse.h"
#include "RequestsQueue.h"
#include "SocketServer.h"
#include "TrelmLog.h"
#include "XMLMessages.h"
#include "XmlCutter.h"

#include <cstdlib>
#include <memory>

namespace {

// Besides giving the log text, this is the list of types to queue: handleXmlMsg queues a message
// exactly when the result is not null. A command type without a case here ends as "not managed".
const char* queuedLine(int i_type) {
  switch (i_type) {
    case XML_TYPE_COMMAND_START_CAPTURE: return "Xml Socket Server : message 'Start capture' \n \n";
    case XML_TYPE_COMMAND_FORCE_CAPTURE: return "Xml Socket Server : message 'Force capture' \n";
    case XML_TYPE_COMMAND_STOP_CAPTURE: return "Xml Socket Server : message 'Stop capture' \n";
    case XML_TYPE_COMMAND_SUBSCRIBE: return "Xml Socket Server : message 'Subscribe' \n";
    case XML_TYPE_COMMAND_GET_INFORMATION:
      return "Xml Socket Server : message 'Get Information' \n";
    case XML_TYPE_COMMAND_SET_CAPTURE_PARAMETERS:
      return "Xml Socket Server : message 'Set Capture Parameters' \n";
    case XML_TYPE_COMMAND_CALIBRATE_DEVICE:
      return "Xml Socket Server : message 'Calibrate device' \n";
    case XML_TYPE_COMMAND_SET_LEDS_STATE: return "Xml Socket Server : message 'Set Leds state' \n";
    case XML_TYPE_COMMAND_SET_BUZZER: return "Xml Socket Server : message 'Set buzzer' \n";
    default: return nullptr;
  }
}

}  // namespace

void TrelmManager::onRecvXmlMsg(char* i_data, int i_length, void* i_context) {
  auto* l_manager = static_cast<TrelmManager*>(i_context);
  bool l_concatenated = false;
  for (const std::string& l_text : cutXmlMessages(i_data, i_length, l_concatenated)) {
    l_manager->handleXmlMsg(l_text.c_str(), static_cast<int>(l_text.size()));
  }
  if (l_concatenated) {
    TRELM_LOG(2, "Concatenated XML message detected\n");
  }
}

void TrelmManager::handleXmlMsg(const char* i_text, int i_length) {
  XMLObject* l_raw = nullptr;
  bool l_ok = m_xmlMessages->deserialize(i_text, i_length, &l_raw);
  // Owns the object from here on, so each return below frees it unless the queue has taken it.
  std::unique_ptr<XMLObject> l_message(l_raw);
  if (!l_message) {
    TRELM_LOG(1, "=== ERROR Xml Socket Server : unknown message received \n");
    return;
  }
  // An object returned along with a failure is the error answer itself, so it is serialized and
  // sent back; with no object, as above, there is nothing to send.
  if (!l_ok) {
    TRELM_LOG(1, "=== ERROR Xml Socket Server : unknown message received \n");
    char* l_answer = nullptr;
    int l_length = 0;
    if (!m_xmlMessages->serialize(l_message.get(), &l_answer, &l_length)) {
      TRELM_LOG(1, "=== ERROR Xml Socket Server Error Response serialize error\n");
      return;
    }
    int l_result = m_xmlServer->sendAsync(l_answer, l_length);
    if (l_result == SOCKET_OK) {
      TRELM_LOG(1, "Send Async Xml Socket Server Response stared:\n");
    } else {
      TRELM_LOG(1, "=== ERROR Send Async Xml Socket Server Error Response, ret-send = %d\n",
                l_result);
    }
    free(l_answer);
    return;
  }
  // A peer that speaks the protocol keeps the server while it is connected.
  m_xmlServer->confirmPeer();
  int l_type = l_message->getType();
  if (const char* l_line = queuedLine(l_type)) {
    TRELM_LOG(1, "%s", l_line);
    // On true the queue owns the message and release only drops this pointer; on false it is
    // deleted at the return.
    if (m_requestsQueue->addRequest(l_message.get())) {
      l_message.release();
    }
    return;
  }
  if (l_type == XML_TYPE_EVENT_RESPONSE) {
    auto* l_answer = static_cast<DeviceEventResponse*>(l_message.get());
    TRELM_LOG(1, "Xml Socket Server : message DeviceEventResponse, return = %d failure = %d \n",
              l_answer->getReturnValue(), l_answer->getFailureReason());
    // sendCaptureCompleteRequest holds the same mutex from its send until the identifier is kept,
    // so an answer that comes back at once waits here and then finds it.
    tessel::Hold l_hold(m_captureComplete.mutex());
    // The servers close whatever return value the answer carries. After forget, a second answer
    // with the same identifier no longer matches and closes nothing.
    if (m_captureComplete.awaits(l_answer->getRequestId())) {
      TRELM_LOG(1, "Xml Socket Server : Capture complete response \n");
      closeCaptureServers();
      m_captureComplete.forget();
    }
    return;
  }
  TRELM_LOG(1, "Xml Socket Server : message not managed, type = %d \n", l_type);
}

// With i_newId the identifier in i_message is replaced, as suits an event that starts an exchange.
// Answers pass false, so the identifier already set in them goes out unchanged.
bool TrelmManager::sendXmlMessage(XMLObject* i_message, bool i_newId) {
  if (i_newId) {
    i_message->setRequestId(newRequestId());
  }
  char* l_text = nullptr;
  int l_length = 0;
  int l_type = i_message->getType();
  if (!m_xmlMessages->serialize(i_message, &l_text, &l_length)) {
    TRELM_LOG(1, "=== ERROR XML message serialize error\n");
    return false;
  }
  int l_result = m_xmlServer->send(l_text, l_length);
  free(l_text);
  // An absent application is logged without the error mark, yet the result is still false, so the
  // caller cannot tell it from a failed send.
  if (l_result == SOCKET_NOT_CONNECTED) {
    TRELM_LOG(1, "Send XML message (type = %d) : Application disconnected  \n", l_type);
  } else if (l_result != SOCKET_OK) {
    TRELM_LOG(1, "=== ERROR Send XML message (type = %d), ret-send = %d \n", l_type, l_result);
  } else if (l_type == XML_TYPE_COMMAND_RESPONSE) {
    TRELM_LOG(1, "Command response sent \n");
  } else if (l_type == XML_TYPE_COMMAND_RESPONSE_SUBSCRIBE) {
    TRELM_LOG(1, "Event subscription response sent \n");
  } else if (l_type == XML_TYPE_COMMAND_RESPONSE_GET_INFORMATION) {
    TRELM_LOG(1, "Get information response sent \n");
  } else if (l_type == XML_TYPE_EVENT_REQUEST_USER_FEEDBACK) {
    // Feedback, quality and bounding box events are logged at level 2, so they show only at a
    // higher log level than the other sends.
    TRELM_LOG(2, "User feedback event request sent \n");
  } else if (l_type == XML_TYPE_EVENT_REQUEST_QUALITY) {
    TRELM_LOG(2, "Quality event request sent \n");
  } else if (l_type == XML_TYPE_EVENT_REQUEST_BIO_BOUNDING_BOXES) {
    TRELM_LOG(2, "Bounding boxes event request sent \n");
  } else {
    TRELM_LOG(1, "XML message (type = %d) sent \n", l_type);
  }
  return l_result == SOCKET_OK;
}

// i_requestId must be the identifier of the command being answered, so that the peer can pair the
// two. The answer lives on the stack, and its serialized text is freed straight after the send,
// before the result is examined.
bool TrelmManager::sendCommandResponse(const std::string& i_requestId, int i_returnValue,
                                       int i_failureReason) {
  DeviceCommandResponse l_answer;
  l_answer.setRequestId(i_requestId);
  l_answer.setReturnValue(i_returnValue);
  l_answer.setFailureReason(i_failureReason);
  char* l_text = nullptr;
  int l_length = 0;
  if (!m_xmlMessages->serialize(&l_answer, &l_text, &l_length)) {
    TRELM_LOG(1, "=== ERROR Device Command Response serialize error\n");
    return false;
  }
  int l_result = m_xmlServer->send(l_text, l_length);
  free(l_text);
  if (l_result == SOCKET_OK) {
    TRELM_LOG(1, "Command Response sent : return = %d failure reason = %d \n", i_returnValue,
              i_failureReason);
  } else if (l_result == SOCKET_NOT_CONNECTED) {
    TRELM_LOG(1,
              "Send Command Response : Application disconnected  ( return = %d failure reason = "
              "%d ) \n",
              i_returnValue, i_failureReason);
  } else {
    TRELM_LOG(1,
              "=== ERROR Send Command Response, ret-send = %d  ( return = %d failure reason = %d "
              ") \n",
              l_result, i_returnValue, i_failureReason);
  }
  return l_result == SOCKET_OK;
}

// Takes the same path as sendCommandResponse, but with the type that can carry a video URI. It
// only reports the outcome and does not open the video server.
bool TrelmManager::sendStartCaptureResponse(const std::string& i_requestId, int i_returnValue,
                                            int i_failureReason) {
  DeviceCommandResponseStartCapture l_answer;
  l_answer.setRequestId(i_requestId);
  l_answer.setReturnValue(i_returnValue);
  l_answer.setFailureReason(i_failureReason);
  if (i_returnValue == RETURN_VALUE_SUCCESS) {
    // Set on success only, so a refused capture gives the peer no video address to connect to.
    l_answer.setVideoURI(uri(m_videoPort));
  }
  char* l_text = nullptr;
  int l_length = 0;
  if (!m_xmlMessages->serialize(&l_answer, &l_text, &l_length)) {
    TRELM_LOG(1, "=== ERROR Start Capture Response serialize error\n");
    return false;
  }
  int l_result = m_xmlServer->send(l_text, l_length);
  free(l_text);
  if (l_result == SOCKET_OK) {
    TRELM_LOG(1, "Start Capture Response sent : return = %d failure reason = %d \n", i_returnValue,
              i_failureReason);
  } else if (l_result == SOCKET_NOT_CONNECTED) {
    TRELM_LOG(1,
              "Send Start Capture Response : Application disconnected  ( return = %d failure "
              "reason = %d ) \n",
              i_returnValue, i_failureReason);
  } else {
    TRELM_LOG(1,
              "=== ERROR Send Start Capture Response, ret-send = %d  ( return = %d failure "
              "reason = %d ) \n",
              l_result, i_returnValue, i_failureReason);
  }
  // True says that the send succeeded, not that the application has acted on the answer.
  return l_result == SOCKET_OK;
}
