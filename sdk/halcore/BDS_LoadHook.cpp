// Load-time hook of libhalcore.so: registers the plug-notification handler with Cablet for
// the life of the process.
#include "BDS_Cablet.h"
#include "BDS_Devices.h"
#include "BDS_SDKCloseBroken.h"

__attribute__((constructor)) static void BDS_DllMain(void) {
  // Linked before any open, so that a plug event or a stream chunk never meets a null record.
  BDS_LinkDeviceRecords();
  BDS_GetDeviceSession(0)->m_removalCallback = nullptr;
  BDS_GetDeviceSession(0)->m_arrivalCallback = nullptr;
  StartDeviceNotification(BDS_DeviceNotificationHandler);
}
