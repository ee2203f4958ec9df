/*
 * Applies the process parameters to an open device: two cancellation switches and the acquisition
 * area. Everything is validated before the first store. The switches are plain settings, read when
 * an image is processed, while a new area also changes the device mode and then the Orisca mode.
 */
#include "BDS_Devices.h"
#include "BDS_Halcore.h"
#include "BDS_Log.h"
#include "BDS_SDKParameters.h"

namespace {
const int g_i_cancellationOff = 1;
const int g_i_cancellationOn = 2;
const int g_i_areaTypes = 3;

// Off is 1 and on is 2, so a zero-filled structure is refused and not read as off.
bool BDS_IsCancellationValue(int i_value) {
  return i_value == g_i_cancellationOff || i_value == g_i_cancellationOn;
}

int BDS_StoreProcessParameters(int i_handle, const BDS_ProcessParameters* i_parameters) {
  const char* l_function = "BDS_SetProcessParameters";
  int l_result = BDS_CheckParameterDevice(i_handle, l_function);
  if (l_result != RC_OK) return l_result;
  if (!i_parameters) {
    BDS_LOG(1, "Exiting %s: no parameters.\n", l_function);
    return RC_INVALID_PROCESS_STATE;
  }
  if (!BDS_IsCancellationValue(i_parameters->m_backgroundCancellation)) {
    BDS_LOG(1, "Exiting %s: incorrect m_backgroundCancellation.\n", l_function);
    return RC_INVALID_PROCESS_STATE;
  }
  if (!BDS_IsCancellationValue(i_parameters->m_flareCancellation)) {
    BDS_LOG(1, "Exiting %s: incorrect m_flareCancellation.\n", l_function);
    return RC_INVALID_PROCESS_STATE;
  }
  // Areas count from 1; BDS_ReopenOriscaMode subtracts 1 to index its area tables.
  int l_area = i_parameters->m_acquisitionAreaType;
  if (l_area < 1 || l_area > g_i_areaTypes) {
    BDS_LOG(1, "Exiting %s: invalid m_acquisitionAreaType.\n", l_function);
    return RC_INVALID_ACQUISITION_AREA;
  }
  BDS_ProcessData& l_data = *BDS_GetProcessData(i_handle);
  l_data.m_settings.m_backgroundCancellation = i_parameters->m_backgroundCancellation;
  l_data.m_settings.m_flareCancellation = i_parameters->m_flareCancellation;
  // The same area ends here, so switching a cancellation costs no device call and no Orisca
  // reopening.
  if (l_area == l_data.m_settings.m_acquisitionAreaType) return RC_OK;
  l_data.m_settings.m_acquisitionAreaType = l_area;
  l_result = BDS_SetDeviceMode(i_handle, l_area);
  if (l_result != RC_OK) return l_result;
  // Reached only once the device has accepted the mode. An Orisca failure is returned unchanged,
  // with the new settings kept.
  l_result = BDS_ReopenOriscaMode(i_handle, l_area);
  if (l_result != 0)
    BDS_LOG(1, "Exiting %s: Orisca mode not reopened (%d).\n", l_function, l_result);
  return l_result;
}
}  // namespace

// Wraps the work so that each of its many returns passes through one exit log.
BDS_API int BDS_SetProcessParameters(int i_handle, const BDS_ProcessParameters* i_parameters) {
  BDS_LOG(1, "Entering BDS_SetProcessParameters.\n");
  int l_result = BDS_StoreProcessParameters(i_handle, i_parameters);
  BDS_LOG(1, "Exiting BDS_SetProcessParameters with return code %d.\n", l_result);
  return l_result;
}
