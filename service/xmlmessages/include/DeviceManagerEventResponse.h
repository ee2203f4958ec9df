// The Device Manager's answers on the client connection.
#pragma once

#include "XMLObject.h"

#include <string>

// Two answers share the inherited return value and failure reason and differ by the type code
// their constructors fix, 10 for the plain one and 11 for the connect one, which adds the Device
// Manager's description of itself.
class DeviceManagerEventResponse : public ReturnResponse {
 public:
  DeviceManagerEventResponse() : ReturnResponse(XML_TYPE_DM_EVENT_RESPONSE) {}
};

class DeviceManagerEventResponseConnect : public ReturnResponse {
 public:
  DeviceManagerEventResponseConnect() : ReturnResponse(XML_TYPE_DM_EVENT_RESPONSE_CONNECT) {}

  const std::string& getApiVersion() const { return m_apiVersion; }
  void setApiVersion(const std::string& i_value) { m_apiVersion = i_value; }
  const std::string& getVendor() const { return m_vendor; }
  void setVendor(const std::string& i_value) { m_vendor = i_value; }
  const std::string& getDmName() const { return m_dmName; }
  void setDmName(const std::string& i_value) { m_dmName = i_value; }
  const std::string& getDmVersion() const { return m_dmVersion; }
  void setDmVersion(const std::string& i_value) { m_dmVersion = i_value; }
  // Seconds, as sent.
  int getHeartBeat() const { return m_heartBeat; }
  void setHeartBeat(int i_value) { m_heartBeat = i_value; }

 private:
  std::string m_apiVersion;
  std::string m_vendor;
  std::string m_dmName;
  std::string m_dmVersion;
  // Stays 0 until set; a received heartbeat of 0 or less is refused, so 0 means that none was
  // read.
  int m_heartBeat = 0;
};
