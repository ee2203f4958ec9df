// Load-time hook of libhalcore.so: registers the plug-notification handler with Cablet for
// the life of the process.
#include "BDS_Cablet.h"
#include "BDS_Devices.h"
#include "BDS_SDKCloseBroken.h"

__attribute__((constructor)) static void BDS_DllMain(void) {
  // Linked before any open, so that a plug event or a stream chunk never meets a null record.
  for (int i = 0; i < BDS_MAX_DEVICES; i++) {
    g_s_deviceSessions[i].m_processData = &g_s_processData[i];
    g_s_processData[i].m_session = &g_s_deviceSessions[i];
  }
  g_s_deviceSessions[0].m_removalCallback = nullptr;
  g_s_deviceSessions[0].m_arrivalCallback = nullptr;
  StartDeviceNotification(BDS_DeviceNotificationHandler);
}
