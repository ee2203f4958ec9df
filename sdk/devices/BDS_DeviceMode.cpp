/*
 * Changes the capture modes and one miscellaneous setting of a device. The exported setters check
 * that the device is open and log entry and exit, while the inner functions do the work and trust
 * their caller for the handle. A mode change stores the mode and its frame size, tells the scanner
 * through a hook, then purges the FIFO, all under the device mutex.
 */
#include "BDS_DeviceHooks.h"
#include "BDS_Devices.h"
#include "BDS_Halcore.h"
#include "BDS_Log.h"
#include "BDS_Binding.h"
#include "BDS_SDKFifo.h"

int BDS_SelectDeviceMode(int i_handle, int i_deviceMode) {
  unsigned char l_mode = static_cast<unsigned char>(i_deviceMode);
  if (l_mode > 3) return RC_INVALID_DEVICE_MODE;
  BDS_ProcessData& l_data = *BDS_GetProcessData(i_handle);
  tessel::Hold l_deviceHold(l_data.m_setup.m_deviceMutex);
  l_data.m_settings.m_deviceMode = l_mode;
  if (l_mode == 0) {
    l_data.m_settings.m_expectedFrameSize = 0;
  } else {
    // Modes 1 to 3 use rows 0 to 2, and elements 2 and 3 are width and height: an area of 1000 by
    // 500 expects 500000. Mode 0 has no row, hence the separate branch.
    const uint16_t* l_area = l_data.m_setup.m_rawArea[l_mode - 1];
    l_data.m_settings.m_expectedFrameSize =
        static_cast<int>(l_area[2]) * static_cast<int>(l_area[3]);
  }
  BDS_GetDeviceHooks().m_selectMode(i_handle, l_mode);
  // Signalled and purged after the new mode and size are stored, and still under the mutex, so
  // another holder of it never sees the new mode with the purge outstanding.
  SetEvent(l_data.m_session->m_purgeReceptionEvent);
  BDS_fifoPurge(&l_data.m_fifo);
  return RC_OK;
}

// Callers outside the open reach a device only once it is open.
static int BDS_CheckInitializedDevice(int i_handle) {
  // Either open state will do. The second check's result is returned as it is, so a closed device
  // or unknown handle yields RC_INVALID_DEVICE_HANDLE.
  if (BDS_CheckDeviceState(i_handle, BD_OPEN) == RC_OK) return RC_OK;
  return BDS_CheckDeviceState(i_handle, BD_OPEN_ADMIN);
}

BDS_API int BDS_SetDeviceMode(int i_handle, int i_deviceMode) {
  BDS_LOG(1, "Entering BDS_SetDeviceMode.\n");
  int l_result = BDS_CheckInitializedDevice(i_handle);
  if (l_result == RC_OK) l_result = BDS_SelectDeviceMode(i_handle, i_deviceMode);
  BDS_LOG(1, "Exiting BDS_SetDeviceMode with return code %d.\n", l_result);
  return l_result;
}

int BDS_SetAcquisitionMode(int i_handle, int i_mode) {
  BDS_ProcessData& l_data = *BDS_GetProcessData(i_handle);
  tessel::Hold l_deviceHold(l_data.m_setup.m_deviceMutex);
  l_data.m_settings.m_acquisitionMode = i_mode;
  return RC_OK;
}

static int BDS_StoreMiscParameter(int i_handle, const unsigned char* i_value, int i_which) {
  if (!g_i_reservedServices) return ERROR_UNAVAILABLE_SERVICE;
  int l_result = BDS_CheckInitializedDevice(i_handle);
  if (l_result != RC_OK) return l_result;
  // The null test has to come before the dereference. Only selector 1 with a value from 0 to 2
  // gets through.
  if (i_which != 1 || !i_value || *i_value > 2) return RC_INVALID_PROCESS_STATE;
  BDS_GetProcessData(i_handle)->m_settings.m_uniformityOutputType = *i_value;
  return RC_OK;
}

BDS_API int BDS_SetMiscParameters(int i_handle, const unsigned char* i_value, int i_which) {
  BDS_LOG(1, "Entering BDS_SetMiscParameters.\n");
  int l_result = BDS_StoreMiscParameter(i_handle, i_value, i_which);
  BDS_LOG(1, "Exiting BDS_SetMiscParameters with return code %d.\n", l_result);
  return l_result;
}
