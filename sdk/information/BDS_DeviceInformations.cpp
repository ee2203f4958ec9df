/*
 * Fills the caller's record by three scanner reads in a fixed order: container 0, total time,
 * event count. The first failure ends the sequence, and a failed read returns the same code as a
 * null output; the log line names the read that failed. The exported function wraps this sequence
 * in entry and exit messages.
 */
#include "BDS_SDKInformation.h"

#include "BDS_Halcore.h"
#include "BDS_Log.h"
#include "BDS_SDKCommands.h"
#include "BDS_SDKServices.h"

namespace {
// Must stay above 8, the highest index in g_i_keptBytes, or the copy would run past l_bytes.
const unsigned short g_us_informationBytes = 10;
// Bytes of container 0 the record keeps: the firmware version (0 to 2) and byte 8.
const int g_i_keptBytes[4] = {0, 1, 2, 8};

int BDS_ReadDeviceInformations(int i_handle, BDS_DeviceInformations* o_informations) {
  int l_result = BDS_CheckServiceHandle(i_handle, "BDS_GetDeviceInformations");
  if (l_result != RC_OK) return l_result;
  if (!o_informations) return RC_INVALID_DEVICE_HANDLE;
  unsigned char l_bytes[g_us_informationBytes] = {};
  if (BDS_ILV_ReadContainer(i_handle, CONTAINER_DEVICE_INFORMATION, g_us_informationBytes,
                            l_bytes) != 0) {
    BDS_LOG(1, "Exiting BDS_GetDeviceInformations: couldn't read informations from the ILV.\n");
    return RC_INVALID_DEVICE_HANDLE;
  }
  for (int i = 0; i < 4; i++) o_informations->m_deviceInformation[i] = l_bytes[g_i_keptBytes[i]];
  // The four information bytes are already stored by now, so after a failure the record may be
  // partly filled and is valid only with RC_OK.
  if (BDS_ILV_GetTotalTime(i_handle, &o_informations->m_totalTime) != 0) {
    BDS_LOG(1, "Exiting BDS_GetDeviceInformations: BDS_ILV_GetTotalTime failed.\n");
    return RC_INVALID_DEVICE_HANDLE;
  }
  if (BDS_ILV_GetEventCount(i_handle, &o_informations->m_eventCount) != 0) {
    BDS_LOG(1, "Exiting BDS_GetDeviceInformations: BDS_ILV_GetEventCount failed.\n");
    return RC_INVALID_DEVICE_HANDLE;
  }
  return RC_OK;
}
}  // namespace

BDS_API int BDS_GetDeviceInformations(int i_handle, BDS_DeviceInformations* o_informations) {
  BDS_LOG(1, "Entering BDS_GetDeviceInformations.\n");
  int l_result = BDS_ReadDeviceInformations(i_handle, o_informations);
  BDS_LOG(1, "Exiting BDS_GetDeviceInformations with return code %d.\n", l_result);
  return l_result;
}
