#include <pthread.h>
#include <stdint.h>

#include "BDS_SDKCloseBroken.h"

#include "BDS_DeviceHooks.h"
#include "BDS_Devices.h"
#include "BDS_Halcore.h"
#include "BDS_Log.h"
#include "BDS_SdkTiming.h"

namespace {
// Cablet runs each event on a thread of its own; one body runs at a time, so that two events
// never close device 0 or call the application's callbacks together. Lock order: the outermost
// lock of a plug event; the close of device 0, and every lock it takes, runs under it.
pthread_mutex_t g_m_handlerLock = PTHREAD_MUTEX_INITIALIZER;

uint32_t BDS_PollStepMs() { return BDS_Sdk_Times().m_plugPollMs; }

// Device 0 in stand-by (the stream stopped, no capture under way) is closed here; any other
// open device is left for its application to close. An open whose calibration is running
// is never closed under it.
void BDS_BringDeviceZeroToClosed() {
  BDS_DeviceSession& l_session = *BDS_GetDeviceSession(0);
  for (;;) {
    int l_state = l_session.m_state;
    if (l_state == BD_CLOSED) return;
    if (l_state == BD_OPEN && BDS_GetProcessData(0)->m_standBy && !g_b_calibrationDuringOpen) {
      BDS_LOG(2, "Device 0 in stand-by is closed for the plug event.\n");
      BDS_GetDeviceHooks().m_closeDevice(0);
      continue;
    }
    Sleep(BDS_PollStepMs());
  }
}

void BDS_HandlePlugEvent(uint16_t i_event) {
  BDS_BringDeviceZeroToClosed();
  BDS_DeviceSession& l_session = *BDS_GetDeviceSession(0);
  BDS_DeviceEventCallback l_callback = i_event == BDS_DEVICE_ARRIVAL ? l_session.m_arrivalCallback
                                                                     : l_session.m_removalCallback;
  if (!l_callback) return;
  while (g_b_calibrationDuringOpen) Sleep(BDS_PollStepMs());
  l_callback(0, BDS_GetProcessData(0)->m_setup.m_userContext);
}
}  // namespace

int BDS_DeviceNotificationHandler(int i_event) {
  uint16_t l_event = static_cast<uint16_t>(i_event);
  BDS_LOG(2, "Entering BDS_DeviceNotificationHandler with event 0x%x.\n", l_event);
  if (g_b_enumerationRunning) {
    BDS_LOG(2, "Exiting BDS_DeviceNotificationHandler: enumeration running, event dropped.\n");
    return 0;
  }
  if (l_event != BDS_DEVICE_ARRIVAL && l_event != BDS_DEVICE_REMOVAL) return 0;
  pthread_mutex_lock(&g_m_handlerLock);
  BDS_HandlePlugEvent(l_event);
  pthread_mutex_unlock(&g_m_handlerLock);
  BDS_LOG(2, "Exiting BDS_DeviceNotificationHandler.\n");
  return 0;
}
