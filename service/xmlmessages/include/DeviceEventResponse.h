// The Device Manager's answer to an event of the service.
#pragma once

#include "XMLObject.h"

class DeviceEventResponse : public ReturnResponse {
 public:
  DeviceEventResponse() : ReturnResponse(XML_TYPE_EVENT_RESPONSE) {}
};
