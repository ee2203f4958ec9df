/*
 * Decides whether a call may go on with a device handle and turns a refusal into a return code.
 * The checks build on each other: the range test guards the session lookup, and the manufactured
 * test does no handle check of its own.
 */
#include "BDS_SDKParameters.h"

#include "BDS_Devices.h"
#include "BDS_Log.h"
#include "BDS_ReturnCodes.h"

int BDS_CheckOpenCaptureDevice(int i_handle, const char* i_function) {
  if (i_handle < 0 || i_handle >= g_i_maxDevices) {
    BDS_LOG(1, "Exiting %s: device handle is incorrect.\n", i_function);
    return RC_INVALID_DEVICE_HANDLE;
  }
  if (BDS_GetDeviceSession(i_handle)->m_state != BD_OPEN) {
    BDS_LOG(1, "Exiting %s: device m_state is not BD_OPEN.\n", i_function);
    return RC_INVALID_DEVICE_HANDLE;
  }
  return RC_OK;
}

int BDS_CheckManufactured(int i_handle, const char* i_function) {
  if (BDS_GetProcessData(i_handle)->m_setup.m_manufacturingMarker == BDS_MANUFACTURED) return RC_OK;
  BDS_LOG(1, "Exiting %s: device is not manufactured.\n", i_function);
  return RC_DEVICE_NOT_MANUFACTURED;
}

// Stops at the first failure, so a bad handle never reaches the session whose pending error is
// taken.
int BDS_CheckParameterDevice(int i_handle, const char* i_function) {
  int l_result = BDS_CheckOpenCaptureDevice(i_handle, i_function);
  if (l_result == RC_OK) l_result = BDS_TakePendingError(BDS_GetDeviceSession(i_handle));
  if (l_result == RC_OK) l_result = BDS_CheckManufactured(i_handle, i_function);
  return l_result;
}
