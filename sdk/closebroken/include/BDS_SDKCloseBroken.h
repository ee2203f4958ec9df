// Plug events and broken devices: Cablet's plug-notification handler for device 0, and the
// close of a device whose image stream stopped answering. BDS_DeviceNotificationHandler and
// BDS_CloseBrokenDevice are declared in BDS_PendingServices.h, where the open and the load
// hook find them.
#pragma once

#include "BDS_DeviceSession.h"
#include "BDS_PendingServices.h"

// Ends the session's device on a thread of its own, then calls its unplugged callback.
void* BDS_CloseBrokenDeviceThread(void* i_session);
