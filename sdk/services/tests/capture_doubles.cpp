// Stand-ins for the two capture services the autotest calls, for as long as this test links
// no capture module: they store what the real setters store.
#include "BDS_Devices.h"
#include "BDS_Extraction.h"
#include "BDS_Halcore.h"

BDS_EXTERN_C int BDS_SetParametersForLiveMode(int i_handle, int i_samplingMode) {
  if (BDS_CheckDeviceState(i_handle, BD_OPEN) != RC_OK) return RC_INVALID_DEVICE_HANDLE;
  if (i_samplingMode < 1 || i_samplingMode > 16) return RC_INVALID_SAMPLING_MODE;
  g_s_processData[i_handle].m_liveSamplingMode = i_samplingMode;
  return RC_OK;
}

BDS_EXTERN_C int BDS_DefineLiveProcess(int i_handle, BDS_LiveProcessCallback i_callback) {
  if (BDS_CheckDeviceState(i_handle, BD_OPEN) != RC_OK) return RC_INVALID_DEVICE_HANDLE;
  g_s_deviceSessions[i_handle].m_liveCallback = i_callback ? i_callback : BDS_callbackDefault;
  return RC_OK;
}
