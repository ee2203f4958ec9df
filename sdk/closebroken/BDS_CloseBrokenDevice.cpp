#include "BDS_SDKCloseBroken.h"

#include "BDS_Devices.h"
#include "BDS_Halcore.h"
#include "BDS_Log.h"
#include "BDS_SdkTiming.h"

namespace {
const size_t g_z_closeStack = 40960;

// Makes every getter that waits on a device return before the close frees its buffers.
void BDS_StopWaitingGetters() {
  for (int i = 0; i < BDS_MAX_DEVICES; i++) {
    HANDLE* l_events = g_p_eventArrays[i];
    if (l_events) SetEvent(l_events[BDS_EVENT_STOP_CAPTURE]);
  }
}
}  // namespace

void* BDS_CloseBrokenDeviceThread(void* i_session) {
  BDS_LOG(2, "Entering BDS_CloseBrokenDeviceThread.\n");
  BDS_DeviceSession* l_session = static_cast<BDS_DeviceSession*>(i_session);
  if (!l_session) {
    BDS_LOG(1, "Input parameter error (NULL)\n");
    return reinterpret_cast<void*>(static_cast<intptr_t>(-1));
  }
  int l_handle = l_session->m_handle;
  void* l_userContext = g_s_processData[l_handle].m_userContext;
  BDS_DeviceEventCallback l_unplugged = l_session->m_unpluggedCallback;
  int l_state = l_session->m_state;
  if (l_state == BD_OPEN) {
    BDS_StopWaitingGetters();
    Sleep(BDS_Sdk_Times().m_brokenMarginMs);
    BDS_CloseUnpluggedDevice(l_handle);
  } else if (l_state == BD_OPEN_ADMIN) {
    BDS_CloseAdministrationDevice(l_handle);
  }
  if (l_unplugged) l_unplugged(l_handle, l_userContext);
  BDS_LOG(2, "Exiting BDS_CloseBrokenDeviceThread with code %d\n", 0);
  return nullptr;
}

int BDS_CloseBrokenDevice(int i_handle) {
  BDS_LOG(1, "Entering BDS_CloseBrokenDevice for device %d.\n", i_handle);
  // The handle comes from the transport: only a device of the table has a session to end.
  if (i_handle < 0 || i_handle >= BDS_MAX_DEVICES) return 0;
  // Never on the reception thread: the close waits for that thread's end.
  if (BDS_CreateThread(BDS_CloseBrokenDeviceThread, g_z_closeStack, &g_s_deviceSessions[i_handle],
                       nullptr) != 0)
    BDS_LOG(1, "BDS_CloseBrokenDevice: the close thread could not start.\n");
  return 0;
}
