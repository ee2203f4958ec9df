// The service's answers to the Device Manager's commands.
#pragma once

#include "DeviceManagerEventRequest.h"
#include "XMLObject.h"

#include <string>

class DeviceCommandResponse : public ReturnResponse {
 public:
  DeviceCommandResponse() : ReturnResponse(XML_TYPE_COMMAND_RESPONSE) {}
};

class DeviceCommandResponseStartCapture : public ReturnResponse {
 public:
  DeviceCommandResponseStartCapture() : ReturnResponse(XML_TYPE_COMMAND_RESPONSE_START_CAPTURE) {}

  // Empty: the answer has no Video element.
  const std::string& getVideoURI() const { return m_videoURI; }
  void setVideoURI(const std::string& i_value) { m_videoURI = i_value; }

 private:
  std::string m_videoURI;
};

class DeviceCommandResponseSubscribe : public ReturnResponse {
 public:
  DeviceCommandResponseSubscribe() : ReturnResponse(XML_TYPE_COMMAND_RESPONSE_SUBSCRIBE) {}

  // 0: no State element; 1: detected "true"; any other value: "false".
  int getDetected() const { return m_detected; }
  void setDetected(int i_value) { m_detected = i_value; }

 private:
  int m_detected = 0;
};

// The scanner's description again, with a Return and the service's version.
class DeviceCommandResponseGetInformation : public DeviceManagerEventRequestArrival {
 public:
  DeviceCommandResponseGetInformation()
      : DeviceManagerEventRequestArrival(XML_TYPE_COMMAND_RESPONSE_GET_INFORMATION) {}

  int getReturnValue() const { return m_returnValue; }
  void setReturnValue(int i_value) { m_returnValue = i_value; }
  int getFailureReason() const { return m_failureReason; }
  void setFailureReason(int i_value) { m_failureReason = i_value; }
  const std::string& getTrelmVersion() const { return m_trelmVersion; }
  void setTrelmVersion(const std::string& i_value) { m_trelmVersion = i_value; }

 private:
  int m_returnValue = RETURN_VALUE_SUCCESS;
  int m_failureReason = FAILURE_REASON_SUCCESS;
  std::string m_trelmVersion;
};
