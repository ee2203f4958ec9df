/*
 * Hands events to the receiver's callback with its context; without a callback send() deletes the
 * message itself, so a caller must not use the message after the call.
 */
#include "DeviceEvents.h"

#include "DeviceCommandResponse.h"

void DeviceEvents::send(int i_event, XMLObject* i_message) const {
  if (m_callback != nullptr) {
    m_callback(i_event, i_message, m_context);
  } else {
    delete i_message;
  }
}

void DeviceEvents::sendAnswer(const std::string& i_requestId, int i_returnValue,
                              int i_failureReason) const {
  DeviceCommandResponse* l_answer = new DeviceCommandResponse();
  l_answer->setRequestId(i_requestId);
  l_answer->setReturnValue(i_returnValue);
  l_answer->setFailureReason(i_failureReason);
  send(DEVICE_EVENT_ANSWER, l_answer);
}
