// Plug events and broken devices: Cablet's plug-notification handler for device 0, and the
// close of a device whose image stream stopped answering.
#pragma once

#include "BDS_DeviceSession.h"

// Cablet's plug events (0x8000 arrival, 0x8004 removal) for device 0; the load hook registers it.
int BDS_DeviceNotificationHandler(int i_event);
// Closes a device whose stream timed out, on a thread of its own: every session's
// stream-failure callback.
int BDS_CloseBrokenDevice(int i_handle);
// Ends the session's device on a thread of its own, then calls its unplugged callback.
void* BDS_CloseBrokenDeviceThread(void* i_session);
