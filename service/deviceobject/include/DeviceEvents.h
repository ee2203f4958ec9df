// The receiver of the device object's events: TrelmManager's callback and its context.
#pragma once

#include "DeviceObjectInterface.h"

#include <string>

class DeviceEvents {
 public:
  DeviceEvents(DeviceObjectEventCallback i_callback, void* i_context)
      : m_callback(i_callback), m_context(i_context) {}

  bool hasReceiver() const { return m_callback != nullptr; }
  // i_message becomes the receiver's; without a receiver it is deleted.
  void send(int i_event, XMLObject* i_message) const;
  // A command's answer, as built here: event 5 with a new DeviceCommandResponse.
  void sendAnswer(const std::string& i_requestId, int i_returnValue, int i_failureReason) const;

 private:
  DeviceObjectEventCallback m_callback;
  void* m_context;
};
