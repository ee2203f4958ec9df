// Rolled-finger and signature images: the capture ends when the extraction thread has
// counted its frames (or the signature flag), on the acquisition area of its kind.
#include "BDS_Binding.h"
#include "BDS_Devices.h"
#include "BDS_Halcore.h"
#include "BDS_Log.h"
#include "BDS_SDKGetters.h"
#include "BDS_SDKParameters.h"

namespace {
// Five minutes; longer requests are refused, so the remaining time fits the 32-bit wait.
const unsigned int g_i_maxCaptureTimeoutMs = 300000;
const int g_i_slapArea = 1;

// Holds what differs between the two captures, so that one routine can serve both.
struct BDS_CountedKind {
  const char* m_function;
  int m_area;
  int m_acquisitionMode;
  // Members of the output record chosen per kind and applied with .* to the device's own output.
  int BDS_ExtractionOutput::*m_frames;
  std::atomic<int> BDS_ExtractionOutput::*m_session;
  // Returned when Orisca cannot be bound.
  int m_problem;
  int m_counter;
};

// The flag picks the field, so it must agree with the BDS_CountedKind passed beside it.
int BDS_ReadInfo(const BDS_ProcessData& i_data, bool i_signature) {
  return i_signature ? i_data.m_output.m_signatureInfo.load() : i_data.m_output.m_rolledInfo;
}

void BDS_ClearInfo(BDS_ProcessData& io_data, bool i_signature) {
  if (i_signature)
    io_data.m_output.m_signatureInfo = 0;
  else
    io_data.m_output.m_rolledInfo = 0;
}

// Back to the slap area in live mode.
void BDS_BackToLive(int i_handle) {
  BDS_ReopenOriscaMode(i_handle, g_i_slapArea);
  BDS_SelectDeviceMode(i_handle, g_i_slapArea);
  BDS_SetAcquisitionMode(i_handle, AM_LIVE);
}

// Prepares the output, switches area and mode, waits once, goes back to live and then decides
// whether the image is valid. Failures found before the switch return directly; later ones go
// through BDS_BackToLive first.
int BDS_CaptureCounted(int i_handle, unsigned int i_timeoutMs, BDS_Image* o_image, int* o_info,
                       const BDS_CountedKind& i_kind, bool i_signature) {
  // Taken before the checks, so the time spent on setup counts against the caller's timeout.
  const uint64_t l_start = GetTickCount64();
  int l_result = BDS_CheckParameterDevice(i_handle, i_kind.m_function);
  if (l_result != RC_OK) return l_result;
  if (i_timeoutMs > g_i_maxCaptureTimeoutMs) {
    BDS_LOG(1, "Exiting %s: timeout is too long.\n", i_kind.m_function);
    return RC_INVALID_TIMEOUT;
  }
  if (!o_image) return RC_IMAGE_CANNOT_BE_PROCESSED;  // no record to hand the image to
  BDS_ProcessData& l_data = *BDS_GetProcessData(i_handle);
  // A session event left set by an earlier capture would end the wait at once, so it is cleared
  // before the mode changes.
  ResetEvent(l_data.m_setup.m_events[BDS_EVENT_SESSION]);
  BDS_ClearInfo(l_data, i_signature);
  l_data.m_output.*i_kind.m_frames = 0;
  l_data.m_output.*i_kind.m_session = 0;
  BDS_SelectDeviceMode(i_handle, i_kind.m_area);
  BDS_SetAcquisitionMode(i_handle, i_kind.m_acquisitionMode);
  BDS_ReopenOriscaMode(i_handle, i_kind.m_area);
  if (BDS_BindOrisca() != 0) {
    // Without Orisca there is no capture: the device goes back to live mode.
    BDS_BackToLive(i_handle);
    BDS_LOG(1, "Exiting %s: Orisca cannot be bound.\n", i_kind.m_function);
    return i_kind.m_problem;
  }
  // Cleared a second time to discard whatever was recorded while the device was being switched and
  // Orisca bound.
  l_data.m_output.*i_kind.m_session = 0;
  // With a timeout of 5000 ms and 800 ms spent on setup, 4200 ms remain. If nothing remains, the
  // wait still polls the events once.
  BDS_CaptureOutcome l_outcome = BDS_WaitCaptureOnce(
      i_handle, static_cast<uint32_t>(BDS_RemainingTimeout(l_start, i_timeoutMs)));
  BDS_BackToLive(i_handle);
  BDS_TakeFinalImage(i_handle, o_image);
  if (o_info) *o_info = BDS_ReadInfo(l_data, i_signature);
  // A pending device error takes precedence over the outcome of the wait, even when the session
  // event arrived.
  l_result = BDS_TakePendingError(BDS_GetDeviceSession(i_handle));
  // Anything but the session event, a stop or a failed wait included, is reported as a time-out.
  if (l_result == RC_OK && l_outcome != BDS_OUTCOME_SESSION) l_result = RC_END_ON_TIMEOUT;
  // Only the image the extraction thread finished for this capture is delivered; a stop or a
  // failed wait leaves none.
  if (l_result == RC_OK && BDS_DeliverImage(i_handle, o_image, i_kind.m_counter)) return RC_OK;
  // The record was already filled above, so every failure after the wait must invalidate it. If
  // the result is still RC_OK here, the delivery was refused, and that is reported as a time-out
  // too.
  BDS_InvalidateImage(o_image);
  return l_result == RC_OK ? RC_END_ON_TIMEOUT : l_result;
}

const BDS_CountedKind g_s_rolled = {"BDS_GetRolledFingerImage",
                                    2,
                                    AM_ROLLED_FINGER,
                                    &BDS_ExtractionOutput::m_rolledFrames,
                                    &BDS_ExtractionOutput::m_rolledSession,
                                    RC_ROLLED_FINGER_PROBLEM,
                                    BDS_STAT_IMAGES_ROLLED};
const BDS_CountedKind g_s_signature = {"BDS_GetSignature",
                                       3,
                                       AM_SIGNATURE,
                                       &BDS_ExtractionOutput::m_signatureFrames,
                                       &BDS_ExtractionOutput::m_signatureSession,
                                       RC_SIGNATURE_PROBLEM,
                                       BDS_STAT_IMAGES_SIGNATURE};

// Logs under the name stored in the kind, so both public functions share one pair of entry and
// exit lines.
int BDS_RunCounted(int i_handle, unsigned int i_timeoutMs, BDS_Image* o_image, int* o_info,
                   const BDS_CountedKind& i_kind, bool i_signature) {
  BDS_LOG(1, "Entering %s.\n", i_kind.m_function);
  int l_result = BDS_CaptureCounted(i_handle, i_timeoutMs, o_image, o_info, i_kind, i_signature);
  BDS_LOG(1, "Exiting %s with return code %d.\n", i_kind.m_function, l_result);
  return l_result;
}
}  // namespace

BDS_API int BDS_GetRolledFingerImage(int i_handle, unsigned int i_timeoutMs, BDS_Image* o_image,
                                     int* o_info) {
  // The false selects the rolled info and has to go with g_s_rolled.
  return BDS_RunCounted(i_handle, i_timeoutMs, o_image, o_info, g_s_rolled, false);
}

BDS_API int BDS_GetSignature(int i_handle, unsigned int i_timeoutMs, BDS_Image* o_image,
                             int* o_info) {
  return BDS_RunCounted(i_handle, i_timeoutMs, o_image, o_info, g_s_signature, true);
}
