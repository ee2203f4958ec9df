// Plug notification: a pump thread receives the USB layer's plug events as messages, keeps those
// of the scanner and calls the registered callback with the event code, one new thread per
// event, each waiting for its predecessor's so that events keep their order.
#pragma once

#include "BDS_Cablet.h"

#define WM_DEVICECHANGE 0x0219
#define WM_CLOSE 0x0010

struct DeviceNotificationMessage {
  unsigned int m_message;
  int m_event;
  char m_name[512];  // device interface name; empty when the broadcast carried none
};

// The window procedure of the hidden listener: filters and posts.
void DeviceListenerWndProc(const DeviceNotificationMessage& i_message);
// Runs the callback for i_event on a new thread, after the previous event's.
void PostDeviceNotification(int i_event);
