/*
 * Gives the services their common entry checks: the handle's range, the device's open state and,
 * in the fuller variant, the session's pending error.
 */
#include "BDS_SDKServices.h"

#include "BDS_Devices.h"
#include "BDS_Log.h"
#include "BDS_ReturnCodes.h"

int BDS_CheckServiceDevice(int i_handle, const char* i_function) {
  // The range test must come first, because the handle then selects the session whose state is
  // read.
  if (i_handle < 0 || i_handle >= g_i_maxDevices) {
    BDS_LOG(1, "Exiting %s: device handle is incorrect.\n", i_function);
    return RC_INVALID_DEVICE_HANDLE;
  }
  // A device being closed counts as closed.
  int l_state = BDS_GetDeviceSession(i_handle)->m_state;
  if (l_state != BD_OPEN && l_state != BD_OPEN_ADMIN) {
    BDS_LOG(1, "Exiting %s: device is not open.\n", i_function);
    return RC_INVALID_DEVICE_HANDLE;
  }
  return RC_OK;
}

int BDS_CheckServiceHandle(int i_handle, const char* i_function) {
  int l_result = BDS_CheckServiceDevice(i_handle, i_function);
  if (l_result != RC_OK) return l_result;
  return BDS_TakePendingError(BDS_GetDeviceSession(i_handle));
}
