/*
 * Prepares a device's processing record for an open and releases what it holds at the close. The
 * set-up creates the event array, links session and process data, writes the default settings and
 * callbacks, then allocates the calibration buffer and opens the device mutex. The release frees
 * the image buffers and closes the mutex, but leaves the event array to CloseEnumerationEvents.
 */
#include <string.h>

#include "BDS_DeviceHooks.h"
#include "BDS_Devices.h"
#include "BDS_ImageCounters.h"
#include "BDS_Log.h"
#include "BDS_ReturnCodes.h"
#include "BDS_Binding.h"

int BDS_InitializeProcessData(int i_handle) {
  BDS_LOG(2, "Entering BDS_InitializeProcessData.\n");
  BDS_DeviceSession& l_session = *BDS_GetDeviceSession(i_handle);
  BDS_ProcessData& l_data = *BDS_GetProcessData(i_handle);

  // Two slots, one for the session event and one for the stop-capture event created further down.
  // Both creations are skipped if the array could not be made.
  createWindowsEventsArray(&g_p_eventArrays[i_handle], 2);
  if (g_p_eventArrays[i_handle])
    createWindowsEventMult(BDS_EVENT_SESSION, "SessionEvent", 0, g_p_eventArrays[i_handle]);

  l_session.m_processData = &l_data;
  l_data.m_session = &l_session;
  l_data.m_settings.m_acquisitionMode = AM_LIVE;
  // A device opened for capture streams until BDS_StopAcq; stand-by from an earlier open is gone.
  l_data.m_standBy = 0;
  l_data.m_settings.m_liveSamplingMode = 4;
  l_data.m_settings.m_directSamplingMode = 1;
  l_data.m_settings.m_detectionMode = 0;
  l_data.m_settings.m_numberOfFingers = 1;
  l_data.m_settings.m_acquisitionDirection = 2;
  l_data.m_settings.m_slippage = 0;
  l_data.m_settings.m_backgroundCancellation = 1;
  l_data.m_settings.m_flareCancellation = 1;
  l_data.m_settings.m_acquisitionAreaType = 1;
  l_data.m_settings.m_uniformityOutputType = 2;
  l_data.m_settings.m_calibrationState = 0;
  l_data.m_settings.m_deviceMode = 0;
  l_data.m_setup.m_manufacturingMarker = 0;
  l_data.m_settings.m_flags = 0;
  // -1 means that no capture is armed; a getter arms one by setting its session to 0.
  l_data.m_output.m_detectionSession = -1;
  l_data.m_output.m_signatureSession = -1;
  l_data.m_output.m_rolledSession = -1;
  // Read from the hook table at each open, so hooks registered later do not reach a device that is
  // already set up.
  l_session.m_liveCallback = BDS_GetDeviceHooks().m_defaultLiveCallback;
  l_session.m_brokenDeviceCallback = BDS_GetDeviceHooks().m_closeBrokenDevice;
  l_session.m_unpluggedCallback = nullptr;

  l_data.m_setup.m_calibrationParameters.m_size = BDS_CALIBRATION_BUFFER_SIZE;
  l_data.m_setup.m_calibrationParameters.m_data = BDS_imageAllocate(BDS_CALIBRATION_BUFFER_SIZE);
  // A failed allocation returns before m_events is set and the mutex opened, but after the
  // settings and callbacks have been written.
  if (!l_data.m_setup.m_calibrationParameters.m_data) {
    BDS_LOG(1, "Exiting BDS_InitializeProcessData: MALLOC returned 0 for size %d\n",
            BDS_CALIBRATION_BUFFER_SIZE);
    return IE_MEMORY_ERROR_30;
  }
  memset(l_data.m_setup.m_calibrationParameters.m_data, 0, BDS_CALIBRATION_BUFFER_SIZE);
  l_data.m_setup.m_events = g_p_eventArrays[i_handle];
  l_data.m_setup.m_deviceMutex.open("DeviceMutex");
  for (std::atomic<uint32_t>& l_counter : l_data.m_statistics) l_counter = 0;
  l_data.m_setup.m_patternImage = nullptr;
  getParamValue(15, &l_data.m_settings.m_fingerFiltering);
  if (g_p_eventArrays[i_handle])
    createWindowsEventMult(BDS_EVENT_STOP_CAPTURE, "Local\\StopDVCapture", 1,
                           g_p_eventArrays[i_handle]);
  // Zeroing the whole image also clears its data pointer, which BDS_FreeProcessData later passes
  // to the release.
  memset(&l_data.m_settings.m_uniformityReference, 0,
         sizeof(l_data.m_settings.m_uniformityReference));
  BDS_LOG(2, "Exiting BDS_InitializeProcessData.\n");
  return RC_OK;
}

int BDS_FreeProcessData(int i_handle) {
  BDS_ProcessData& l_data = *BDS_GetProcessData(i_handle);
  BDS_imageRelease(l_data.m_settings.m_uniformityReference.m_imageData);
  // Cleared so that the record does not keep a pointer to released memory; the calibration buffer
  // below is treated alike.
  l_data.m_settings.m_uniformityReference.m_imageData = nullptr;
  BDS_imageRelease(l_data.m_setup.m_calibrationParameters.m_data);
  l_data.m_setup.m_calibrationParameters.m_data = nullptr;
  // Closed last, when no thread of the device may still need it: the extraction thread must have
  // ended before this function runs.
  l_data.m_setup.m_deviceMutex.close();
  return RC_OK;
}
