/*
 * Captures one image by presence detection. The call opens a detection, switches the device to
 * detection mode, waits for an event, then closes the detection under the device mutex and returns
 * to live mode. Only after that are the final image and the presence result copied out and the
 * return code chosen. Once opened, the detection is closed here on each path except that of a
 * broken device.
 */
#include <string.h>

#include "BDS_Binding.h"
#include "BDS_Devices.h"
#include "BDS_Halcore.h"
#include "BDS_ImageCounters.h"
#include "BDS_Log.h"
#include "BDS_SDKGetters.h"
#include "BDS_SDKParameters.h"

namespace {
// The largest 32-bit signed value, nearly 25 days.
const uint64_t g_i_noTimeLimitMs = 2147483647;

// A detection that ended without its image is closed on a white image of area 1's size.
void BDS_CloseDetectionOnWhite(int i_handle) {
  BDS_ProcessData& l_data = *BDS_GetProcessData(i_handle);
  BDS_Image l_scratch;
  memset(&l_scratch, 0, sizeof(l_scratch));
  l_scratch.m_width = l_data.m_setup.m_outputArea[0][2];
  l_scratch.m_height = l_data.m_setup.m_outputArea[0][3];
  // Widened before the multiplication, so the product cannot overflow 32 bits.
  const uint64_t l_size = static_cast<uint64_t>(l_scratch.m_width) * l_scratch.m_height;
  l_scratch.m_imageData = BDS_imageAllocate(l_size);
  // Without a buffer the image is given size 0 by 0, so it does not promise pixels that are not
  // there.
  if (l_scratch.m_imageData)
    memset(l_scratch.m_imageData, 255, static_cast<size_t>(l_size));
  else
    l_scratch.m_width = l_scratch.m_height = 0;
  // Writes the presence result into the device's output, from where BDS_CopyPresenceResult hands
  // it to the caller.
  BDS_ICS_Wrapper_ClosePresenceDetectionProcess(BDS_GetIcsSession(i_handle), &l_scratch,
                                                &l_data.m_output.m_presenceResult);
  BDS_imageRelease(l_scratch.m_imageData);
}

void BDS_CopyPresenceResult(int i_handle, BDS_PresenceDetectionResult* o_result) {
  if (o_result) *o_result = BDS_GetProcessData(i_handle)->m_output.m_presenceResult;
}

int BDS_CaptureDetected(int i_handle, int i_timeoutMs, BDS_Image* o_image,
                        BDS_PresenceDetectionResult* o_result, int* o_nbFingersDetected) {
  const uint64_t l_start = GetTickCount64();
  const char* l_function = "BDS_GetDetectedImage";
  int l_result = BDS_CheckParameterDevice(i_handle, l_function);
  if (l_result != RC_OK) return l_result;
  if (!o_image) return RC_IMAGE_CANNOT_BE_PROCESSED;  // no record to hand the image to
  uint64_t l_timeoutMs = static_cast<uint64_t>(i_timeoutMs);
  // Zero and negative values both mean no limit; this also replaces the huge number a negative
  // value became in the cast above.
  if (i_timeoutMs <= 0) {
    BDS_LOG(1, "No time limit for the image detection.\n");
    l_timeoutMs = g_i_noTimeLimitMs;
  }
  BDS_ProcessData& l_data = *BDS_GetProcessData(i_handle);
  BDS_IcsSession* l_ics = BDS_GetIcsSession(i_handle);
  l_data.m_output.m_presenceResult.m_fingerScore[0] = 0;
  // Fails before the acquisition mode has changed, so there is nothing to undo.
  if (BDS_ICS_Wrapper_OpenPresenceDetectionProcess(l_ics, l_data.m_settings.m_detectionMode,
                                                   l_data.m_settings.m_numberOfFingers, 0, 0,
                                                   0) != 0) {
    BDS_LOG(1, "Exiting %s: presence detection cannot be opened.\n", l_function);
    return RC_PRESENCE_DETECTION_PROBLEM;
  }
  l_data.m_output.m_detectionSession = 0;
  // Both events are cleared before detection mode starts, since either one left set would end the
  // new wait at once.
  ResetEvent(l_data.m_setup.m_events[BDS_EVENT_SESSION]);
  ResetEvent(l_data.m_setup.m_events[BDS_EVENT_STOP_CAPTURE]);
  BDS_SetAcquisitionMode(i_handle, AM_DETECTION);
  BDS_CaptureOutcome l_outcome =
      BDS_WaitCapture(i_handle, BDS_RemainingTimeout(l_start, l_timeoutMs));
  // Until the mode is live again, the extraction thread writes the presence result and the
  // final image under "DeviceMutex": they are read and the detection closed under it too.
  tessel::Hold l_deviceHold(l_data.m_setup.m_deviceMutex);
  // The pending error is only looked at here, not taken, so it stays in the session.
  if (l_outcome == BDS_OUTCOME_STOP &&
      BDS_GetDeviceSession(i_handle)->m_pendingError == IE_USB_READ_TIMEOUT) {
    // The device is being closed as broken: the close ends the detection and the mode.
    BDS_TakeFinalImage(i_handle, o_image);
    BDS_CopyPresenceResult(i_handle, o_result);
    l_deviceHold.release();
    // The record was filled just above, but a broken device delivers no valid image.
    BDS_InvalidateImage(o_image);
    BDS_LOG(1, "Exiting %s: internal error.\n", l_function);
    return RC_BROKEN_DEVICE;
  }
  // A wait that failed has no image of this capture: it ends like a time-out.
  const bool l_gotImage = l_outcome == BDS_OUTCOME_SESSION || l_outcome == BDS_OUTCOME_STOP;
  // A stop left signalled would also end a later rolled-finger or signature wait, because those
  // clear only the session event beforehand.
  if (l_outcome == BDS_OUTCOME_STOP) {
    ResetEvent(l_data.m_setup.m_events[BDS_EVENT_SESSION]);
    ResetEvent(l_data.m_setup.m_events[BDS_EVENT_STOP_CAPTURE]);
  }
  // The close writes the detected image: one it could not write is not delivered.
  int l_closeResult = 0;
  // The close writes into m_finalImage, so it has to come before BDS_TakeFinalImage copies the
  // image out.
  if (l_gotImage) {
    l_closeResult = BDS_ICS_Wrapper_ClosePresenceDetectionProcess(
        l_ics, &l_data.m_output.m_finalImage, &l_data.m_output.m_presenceResult);
    if (l_closeResult != 0)
      BDS_LOG(1, "ClosePresenceDetectionProcess failed with %d.\n", l_closeResult);
  } else {
    BDS_CloseDetectionOnWhite(i_handle);
  }
  l_deviceHold.release();
  int l_count = 0;
  // A failure here is only logged: the count starts at 0 and the return code does not depend on
  // it.
  int l_countResult = BDS_ICS_Wrapper_GetNbFingerDetected(l_ics, &l_count);
  if (l_countResult != 0) BDS_LOG(1, "GetNbFingerDetected failed with %d.\n", l_countResult);
  if (o_nbFingersDetected) *o_nbFingersDetected = l_count;
  // Live mode comes first because the extraction thread may write the image and the result until
  // then, and the two copies below run without the mutex.
  BDS_SetAcquisitionMode(i_handle, AM_LIVE);
  BDS_TakeFinalImage(i_handle, o_image);
  BDS_CopyPresenceResult(i_handle, o_result);
  // A pending device error outranks all the results below, a stop by the user included.
  l_result = BDS_TakePendingError(BDS_GetDeviceSession(i_handle));
  if (l_result != RC_OK) {
    BDS_InvalidateImage(o_image);
    return l_result;
  }
  if (!l_gotImage) {
    BDS_InvalidateImage(o_image);
    // The device is asked again instead of trusting the outcome, so a failed wait on an unplugged
    // device is reported as unplugged as well.
    if (BDS_IsUnplugged(i_handle)) {
      BDS_LOG(1, "Exiting %s: Unplug detected.\n", l_function);
      return RC_DEVICE_WAS_UNPLUGGED;
    }
    BDS_LOG(1, "Exiting %s: timeout reached.\n", l_function);
    return RC_END_ON_TIMEOUT;
  }
  // Checked before the stop, so a stopped detection whose close failed returns the problem code
  // and no image.
  if (l_closeResult != 0) {
    BDS_InvalidateImage(o_image);
    return RC_PRESENCE_DETECTION_PROBLEM;
  }
  // A stop still delivers the image detected so far, and the stop code is returned whether or not
  // the delivery succeeds.
  if (l_outcome == BDS_OUTCOME_STOP) {
    BDS_DeliverImage(i_handle, o_image, BDS_STAT_IMAGES_DETECTED);
    BDS_LOG(1, "Exiting %s: detection was stopped by user.\n", l_function);
    return RC_STOP_DTPR_BY_USER;
  }
  // A refused delivery is reported as a time-out, as in the counted captures.
  if (!BDS_DeliverImage(i_handle, o_image, BDS_STAT_IMAGES_DETECTED)) return RC_END_ON_TIMEOUT;
  BDS_LOG(1, "Exiting %s: success, detected image #%u sent.\n", l_function,
          l_data.m_statistics[BDS_STAT_IMAGES_DETECTED].load());
  return RC_OK;
}
}  // namespace

BDS_API int BDS_GetDetectedImage(int i_handle, int i_timeoutMs, BDS_Image* o_image,
                                 BDS_PresenceDetectionResult* o_result, int* o_nbFingersDetected) {
  BDS_LOG(1, "Entering BDS_GetDetectedImage.\n");
  int l_result = BDS_CaptureDetected(i_handle, i_timeoutMs, o_image, o_result, o_nbFingersDetected);
  BDS_LOG(1, "Exiting BDS_GetDetectedImage with return code %d.\n", l_result);
  return l_result;
}
