/*
 * Closes an open biometric device along one of two paths. A device still plugged in is told to
 * switch its LEDs off and stop acquiring before the teardown; an unplugged one goes straight to
 * the teardown. Both claim the BD_OPEN state first, then release the open mutex and end the
 * enumeration that the open left in place.
 */
#include "BDS_Cablet.h"
#include "BDS_Devices.h"
#include "BDS_Halcore.h"
#include "BDS_Log.h"
#include "BDS_OpenClose.h"
#include "BDS_SDKCommands.h"
#include "BDS_SDKLeds.h"

namespace {
const int g_i_unplugged = 2;

// Releases the device and the enumeration; the caller owns the claimed device. Returns the
// transport's close result.
int BDS_FinishClose(int i_handle) {
  int l_result = BDS_TearDownDevice(i_handle);
  ReleaseOpenMutex();
  BDS_EndEnumeration();
  return l_result;
}

// A plugged device returns its pending error and drops the transport's close result; an unplugged
// one returns that close result.
int BDS_CloseOpenDevice(int i_handle) {
  if (i_handle < 0 || i_handle >= g_i_maxDevices) return RC_INVALID_DEVICE_HANDLE;
  if (BDS_GetPluggedStatus(BDS_GetDeviceSession(i_handle)->m_deviceIndex) == g_i_unplugged) {
    BDS_LOG(1, "Device detected as unplugged, calling BDS_CloseUnpluggedDevice instead.\n");
    return BDS_CloseUnpluggedDevice(i_handle);
  }
  // Only an open device gets LED commands; the claim makes this close the only one.
  if (!BDS_ClaimDevice(i_handle, BD_OPEN)) return RC_INVALID_DEVICE_HANDLE;
  BDS_DeviceSession& l_session = *BDS_GetDeviceSession(i_handle);
  // These commands need the transport, so they come before the teardown.
  BDS_AnimateLedsAllOff(i_handle, &BDS_GetProcessData(i_handle)->m_output.m_presenceResult);
  BDS_ILV_StopAcquisition(i_handle);
  BDS_FinishClose(i_handle);
  return BDS_TakePendingError(&l_session);
}
}  // namespace

BDS_API int BDS_CloseBiometricDevice(int i_handle) {
  BDS_LOG(1, "Entering BDS_CloseBiometricDevice.\n");
  int l_result = BDS_CloseOpenDevice(i_handle);
  BDS_LOG(1, "Exiting BDS_CloseBiometricDevice with return code %d.\n", l_result);
  return l_result;
}

BDS_API int BDS_CloseUnpluggedDevice(int i_handle) {
  BDS_LOG(1, "Entering BDS_CloseUnpluggedDevice.\n");
  int l_result = RC_INVALID_DEVICE_HANDLE;
  if (BDS_ClaimDevice(i_handle, BD_OPEN)) l_result = BDS_FinishClose(i_handle);
  BDS_LOG(1, "Exiting BDS_CloseUnpluggedDevice with return code %d.\n", l_result);
  return l_result;
}
