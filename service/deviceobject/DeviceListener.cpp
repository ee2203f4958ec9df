/*
 * Asks the SDK whether a scanner is connected: the strict test accepts status 1 alone, the loose
 * one also takes status 0.
 */
#include "DeviceListener.h"

#include "BDS_Halcore.h"
#include "DeviceObjectLog.h"

DeviceListener::DeviceListener(DeviceObject* i_owner) : m_owner(i_owner), m_runState(2) {}

DeviceListener::~DeviceListener() {
  if (m_runState != 2) {
    m_runState = 1;
    while (m_runState == 1) {
      Sleep(DO_POLL_MS);
    }
  }
}

bool DeviceListener::isDeviceConnected(bool i_strict) {
  int l_status = BDS_IsDeviceConnected(0);
  return i_strict ? l_status == 1 : (l_status == 1 || l_status == 0);
}
