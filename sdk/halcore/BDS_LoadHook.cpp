// Load-time hook of libhalcore.so: registers the plug-notification handler with Cablet for
// the life of the process.
#include "BDS_Cablet.h"
#include "BDS_Devices.h"
#include "BDS_PendingServices.h"

__attribute__((constructor)) static void BDS_DllMain(void) {
  g_s_deviceSessions[0].m_removalCallback = nullptr;
  g_s_deviceSessions[0].m_arrivalCallback = nullptr;
  StartDeviceNotification(BDS_DeviceNotificationHandler);
}
