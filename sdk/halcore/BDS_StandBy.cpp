/*
 * Opens a device with its acquisition stopped and lets the caller start and stop the stream later,
 * without a new open. The exported functions log entry and exit around helpers that do the work.
 * Starting and stopping first pass a common handle check, then drive two layers, the scanner by
 * command and the transport, and keep m_standBy in the process data in step. A device must be
 * opened before it is started or stopped.
 */
#include "BDS_Binding.h"
#include "BDS_Cablet.h"
#include "BDS_Devices.h"
#include "BDS_Halcore.h"
#include "BDS_Log.h"
#include "BDS_SDKCommands.h"

namespace {
// The range check comes first because the session is looked up by handle. While g_i_maxDevices is
// 0 no handle passes. A session in BD_CLOSING is refused like a closed one.
int BDS_CheckStandByHandle(int i_handle, const char* i_function) {
  if (i_handle < 0 || i_handle >= g_i_maxDevices) {
    BDS_LOG(1, "Exiting %s: handle is invalid.\n", i_function);
    return RC_INVALID_DEVICE_HANDLE;
  }
  if (BDS_GetDeviceSession(i_handle)->m_state != BD_OPEN) {
    BDS_LOG(1, "Exiting %s: device not opened.\n", i_function);
    return RC_INVALID_DEVICE_HANDLE;
  }
  return RC_OK;
}

int BDS_OpenStandBy(int i_deviceIndex, int* o_handle, void* i_userContext) {
  BDS_BindForgeon();
  int l_handle = -1;
  int l_result = BDS_OpenBiometricDevice(i_deviceIndex, &l_handle, i_userContext);
  // Written on failure too, as -1 if the open stored no handle. After a failed stop below it names
  // a device that is closed again, so the handle counts only with RC_OK.
  if (o_handle) *o_handle = l_handle;
  if (l_result != RC_OK) return l_result;
  // A device whose stream cannot be stopped is closed rather than left open with the marker.
  l_result = BDS_ILV_StopAcquisition(l_handle);
  // The transport is stopped only once the scanner has accepted the stop command; the first
  // failure is the code the caller gets.
  if (l_result == 0) l_result = BDS_Stop_Acquisition(i_deviceIndex);
  if (l_result != 0) {
    // The result of this close is dropped, so that the caller sees why the stop failed.
    BDS_CloseBiometricDevice(l_handle);
    return l_result;
  }
  BDS_GetProcessData(l_handle)->m_standBy = 1;
  return RC_OK;
}

int BDS_Start(int i_handle) {
  int l_result = BDS_CheckStandByHandle(i_handle, "BDS_StartAcq");
  if (l_result != RC_OK) return l_result;
  // The transport starts before the scanner is told to send, so that reception is ready for the
  // first data. If it fails, no command goes out and the device stays in stand-by.
  l_result = BDS_Start_Acquisiton(BDS_GetDeviceSession(i_handle));
  if (l_result != 0) return l_result;
  l_result = BDS_ILV_StartAcquisition(i_handle);
  BDS_GetProcessData(i_handle)->m_standBy = 0;
  return l_result;
}

int BDS_Stop(int i_handle) {
  int l_result = BDS_CheckStandByHandle(i_handle, "BDS_StopAcq");
  if (l_result != RC_OK) return l_result;
  // The reverse of BDS_Start: the scanner is silenced first. If it refuses, the transport keeps
  // running and m_standBy keeps its value.
  l_result = BDS_ILV_StopAcquisition(i_handle);
  if (l_result != 0) return l_result;
  BDS_GetProcessData(i_handle)->m_standBy = 1;
  return BDS_Stop_Acquisition(i_handle);
}
}  // namespace

BDS_API int BDS_OpenDeviceStandBy(int i_deviceIndex, int* o_handle, void* i_userContext) {
  BDS_LOG(1, "Entering BDS_OpenDeviceStandBy.\n");
  int l_result = BDS_OpenStandBy(i_deviceIndex, o_handle, i_userContext);
  BDS_LOG(1, "Exiting BDS_OpenDeviceStandBy with return code %d.\n", l_result);
  return l_result;
}

BDS_API int BDS_CloseDeviceStandBy(int i_handle) {
  BDS_LOG(1, "Entering BDS_CloseDeviceStandBy.\n");
  // Only the range is checked here; whether the device is open is left to
  // BDS_CloseBiometricDevice.
  int l_result = (i_handle < 0 || i_handle >= g_i_maxDevices) ? RC_INVALID_DEVICE_HANDLE
                                                              : BDS_CloseBiometricDevice(i_handle);
  BDS_LOG(1, "Exiting BDS_CloseDeviceStandBy with return code %d.\n", l_result);
  return l_result;
}

BDS_API int BDS_StartAcq(int i_handle) {
  BDS_LOG(1, "Entering BDS_StartAcq.\n");
  int l_result = BDS_Start(i_handle);
  BDS_LOG(1, "Exiting BDS_StartAcq with return code %d.\n", l_result);
  return l_result;
}

BDS_API int BDS_StopAcq(int i_handle) {
  BDS_LOG(1, "Entering BDS_StopAcq.\n");
  int l_result = BDS_Stop(i_handle);
  BDS_LOG(1, "Exiting BDS_StopAcq with return code %d.\n", l_result);
  return l_result;
}

BDS_API int BDS_QuantityOfBiometricDevices(int* o_count) {
  BDS_LOG(1, "Entering BDS_QuantityOfBiometricDevices.\n");
  // Reports the count already known and enumerates nothing itself. A count of 0 is still written
  // to o_count, but comes with RC_INVALID_DEVICE_HANDLE.
  int l_count = g_i_maxDevices;
  if (o_count) *o_count = l_count;
  int l_result = l_count != 0 ? RC_OK : RC_INVALID_DEVICE_HANDLE;
  BDS_LOG(1, "Exiting BDS_QuantityOfBiometricDevices with return code %d.\n", l_result);
  return l_result;
}
