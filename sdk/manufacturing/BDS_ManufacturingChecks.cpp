/*
 * Gates the manufacturing services: it tells which calibration codes allow further work and
 * whether a handle can be used. The handle check has to come first, because marking dereferences
 * the process data without testing it. The marker is written under the device mutex, which the
 * extraction thread shares.
 */
#include "BDS_SDKManufacturing.h"

#include "BDS_Devices.h"
#include "BDS_Log.h"
#include "BDS_ReturnCodes.h"

namespace {
const int g_i_calibrationSlightlyHigh = 16002;
const int g_i_calibrationMuchTooHigh = -16007;
}  // namespace

bool BDS_IsUsableCalibration(int i_result) {
  return i_result == 0 || i_result == g_i_calibrationSlightlyHigh ||
         i_result == g_i_calibrationMuchTooHigh;
}

int BDS_CheckManufacturingDevice(int i_handle, const char* i_function) {
  if (BDS_CheckDeviceState(i_handle, BD_OPEN) != RC_OK) {
    BDS_LOG(1, "Exiting %s: device handle is incorrect.\n", i_function);
    return RC_INVALID_DEVICE_HANDLE;
  }
  return BDS_TakePendingError(BDS_GetDeviceSession(i_handle));
}

void BDS_MarkRawFrames(int i_handle) {
  BDS_ProcessData& l_data = *BDS_GetProcessData(i_handle);
  // The extraction thread reads the marker while it holds "DeviceMutex".
  tessel::Hold l_deviceHold(l_data.m_setup.m_deviceMutex);
  l_data.m_setup.m_manufacturingMarker = BDS_NOT_MANUFACTURED;
}
