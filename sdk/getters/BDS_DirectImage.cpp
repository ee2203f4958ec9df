/*
 * Captures one direct image on the calling thread. BDS_CaptureDirect checks the device and
 * arguments, puts the device in AM_DIRECT, waits for the session or stop event, returns to
 * AM_LIVE, then delivers the final image or invalidates it. Both exported getters go through it;
 * the filtered one only raises a flag in the device's process data around the plain one.
 */
#include "BDS_Binding.h"
#include "BDS_Devices.h"
#include "BDS_Extraction.h"
#include "BDS_Halcore.h"
#include "BDS_Log.h"
#include "BDS_SDKGetters.h"
#include "BDS_SDKParameters.h"

namespace {
const unsigned int g_i_maxCaptureTimeoutMs = 300000;

int BDS_CaptureDirect(int i_handle, unsigned int i_timeoutMs, BDS_Image* o_image) {
  // Taken before the checks, so they and the mode change use up the caller's time-out: of 1000 ms,
  // 300 ms spent before the wait leave 700 ms to wait.
  const uint64_t l_start = GetTickCount64();
  const char* l_function = "BDS_GetDirectImage";
  int l_result = BDS_CheckOpenCaptureDevice(i_handle, l_function);
  if (l_result == RC_OK) l_result = BDS_TakePendingError(BDS_GetDeviceSession(i_handle));
  if (l_result != RC_OK) return l_result;
  BDS_ProcessData& l_data = *BDS_GetProcessData(i_handle);
  // A scanner that is not manufactured still gives direct images.
  if (l_data.m_setup.m_manufacturingMarker != BDS_MANUFACTURED &&
      l_data.m_setup.m_manufacturingMarker != BDS_NOT_MANUFACTURED) {
    BDS_LOG(1, "Exiting %s: device is not manufactured.\n", l_function);
    return RC_DEVICE_NOT_MANUFACTURED;
  }
  if (i_timeoutMs > g_i_maxCaptureTimeoutMs) {
    BDS_LOG(1, "Exiting %s: timeout is too long.\n", l_function);
    return RC_INVALID_TIMEOUT;
  }
  if (!o_image) return RC_IMAGE_CANNOT_BE_PROCESSED;  // no record to hand the image to
  // Both events are cleared before the mode change: one left set by an earlier capture would end
  // the wait at once, and clearing them afterwards could wipe out this capture's own signal.
  ResetEvent(l_data.m_setup.m_events[BDS_EVENT_SESSION]);
  ResetEvent(l_data.m_setup.m_events[BDS_EVENT_STOP_CAPTURE]);
  BDS_SetAcquisitionMode(i_handle, AM_DIRECT);
  BDS_CaptureOutcome l_outcome =
      BDS_WaitCapture(i_handle, BDS_RemainingTimeout(l_start, i_timeoutMs));
  // Done whatever the outcome, so none of the returns below has to restore the mode.
  BDS_SetAcquisitionMode(i_handle, AM_LIVE);
  BDS_TakeFinalImage(i_handle, o_image);
  if (l_outcome == BDS_OUTCOME_SESSION) {
    // The session event alone is no success: a normalisation error, for instance, shows up here as
    // a pending error, and the image is then whitened instead of delivered.
    l_result = BDS_TakePendingError(BDS_GetDeviceSession(i_handle));
    if (l_result == RC_OK) {
      if (BDS_DeliverImage(i_handle, o_image, BDS_STAT_IMAGES_DIRECT)) {
        g_i_directImageReady = 0;
        return RC_OK;
      }
      l_result = RC_END_ON_TIMEOUT;
    }
    BDS_InvalidateImage(o_image);
    return l_result;
  }
  BDS_LOG(1, "Capture error.\n");
  BDS_InvalidateImage(o_image);
  return BDS_CaptureFailure(i_handle, l_outcome);
}
}  // namespace

BDS_API int BDS_GetDirectImage(int i_handle, unsigned int i_timeoutMs, BDS_Image* o_image) {
  BDS_LOG(1, "Entering BDS_GetDirectImage.\n");
  g_i_directImageReady = 0;
  int l_result = BDS_CaptureDirect(i_handle, i_timeoutMs, o_image);
  BDS_LOG(1, "Exiting BDS_GetDirectImage with return code %d.\n", l_result);
  return l_result;
}

BDS_API int BDS_GetDirectFilteredImage(int i_handle, unsigned int i_timeoutMs, BDS_Image* o_image) {
  BDS_LOG(1, "Entering BDS_GetDirectFilteredImage.\n");
  int l_result = ERROR_UNAVAILABLE_SERVICE;
  if (!g_i_reservedServices) {
    BDS_LOG(1, "Exiting BDS_GetDirectFilteredImage: service unavailable.\n");
  } else if (i_handle < 0 || i_handle >= g_i_maxDevices) {
    // The filter flag lives in the device table: a handle outside it touches nothing.
    BDS_LOG(1, "Exiting BDS_GetDirectFilteredImage: device handle is incorrect.\n");
    l_result = RC_INVALID_DEVICE_HANDLE;
  } else {
    BDS_GetProcessData(i_handle)->m_output.m_directFilter = 1;
    l_result = BDS_GetDirectImage(i_handle, i_timeoutMs, o_image);
    BDS_GetProcessData(i_handle)->m_output.m_directFilter = 0;
  }
  BDS_LOG(1, "Exiting BDS_GetDirectFilteredImage with return code %d.\n", l_result);
  return l_result;
}
