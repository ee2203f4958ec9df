#include <string.h>

#include "BDS_Binding.h"
#include "BDS_Devices.h"
#include "BDS_Extraction.h"
#include "BDS_ImageCounters.h"
#include "BDS_Log.h"
#include "BDS_ReturnCodes.h"
#include "BDS_SDKImage.h"
#include "BDS_SDKLeds.h"

std::atomic<int> g_i_directImageReady{0};

namespace {
// A getter holds "DeviceMutex" only for a mode change.
const uint32_t g_u_finalImageMutexWaitMs = 1000;

const int g_i_rolledFramesToImage = 200;

bool BDS_IsNormalized(const BDS_ProcessData& i_data) {
  return i_data.m_setup.m_manufacturingMarker == BDS_MANUFACTURED &&
         !(i_data.m_settings.m_flags & BDS_FLAG_NO_ORISCA_MODE);
}

// Copies the frame's header into the live image, keeping its large pixel buffer.
void BDS_TakeHeader(BDS_Image& io_image, const BDS_Image& i_frame) {
  unsigned char* l_buffer = io_image.m_imageData;
  io_image = i_frame;
  io_image.m_imageData = l_buffer;
}

// Copies at most the live buffer's size of the frame's pixels.
void BDS_CopyLivePixels(BDS_Image& io_live, const BDS_Image& i_frame) {
  uint64_t l_size = static_cast<uint64_t>(i_frame.m_width) * i_frame.m_height;
  if (l_size > BDS_LIVE_BUFFER_SIZE) l_size = BDS_LIVE_BUFFER_SIZE;
  if (io_live.m_imageData && i_frame.m_imageData)
    memcpy(io_live.m_imageData, i_frame.m_imageData, l_size);
}

// The extraction's hold of "DeviceMutex" passes through the per-mode processing, which releases
// it around the live callback and may take it again: its state is known only at run time
// (taken()), so the functions that release or retake it are not analysed.

// Seals the live image, releases "DeviceMutex" and hands the image to the live callback.
unsigned char BDS_ShowLive(BDS_ProcessData& io_data, BDS_LiveProcessInfo* i_info,
                           tessel::Hold& io_deviceHold,
                           int i_statistic) TESSEL_NO_THREAD_SAFETY_ANALYSIS {
  BDS_DeviceSession& l_session = *io_data.m_session;
  BDS_FinalizeImage(&io_data.m_output.m_liveImage, 1);
  io_data.m_statistics[BDS_STAT_IMAGES_TO_CALLBACK]++;
  // The callback and its context are taken together under "DeviceMutex", which a calibration
  // holds while it swaps both: never one callback with the other's context.
  BDS_LiveProcessCallback l_callback = l_session.m_liveCallback;
  void* l_context = io_data.m_setup.m_userContext;
  io_deviceHold.release();
  unsigned char l_action = AA_NONE;
  uint64_t l_start = GetTickCount64();
  if (l_callback)
    l_callback(l_session.m_handle, &io_data.m_output.m_liveImage, i_info, &l_action, l_context);
  io_data.m_statistics[i_statistic] += static_cast<uint32_t>(GetTickCount64() - l_start);
  return l_action;
}

// Allocates the final image of an output area; a failure is the device's pending error.
void BDS_PrepareFinalImage(BDS_ProcessData& io_data, const BDS_Image& i_frame, uint32_t i_flags,
                           int i_area, int i_memoryError) {
  BDS_imageRelease(io_data.m_output.m_finalImage.m_imageData);
  io_data.m_output.m_finalImage = i_frame;
  io_data.m_output.m_finalImage.m_processingFlags |= i_flags;
  io_data.m_output.m_finalImage.m_width = io_data.m_setup.m_outputArea[i_area][2];
  io_data.m_output.m_finalImage.m_height = io_data.m_setup.m_outputArea[i_area][3];
  io_data.m_output.m_finalImage.m_imageData =
      BDS_imageAllocate(static_cast<uint64_t>(io_data.m_output.m_finalImage.m_width) *
                        io_data.m_output.m_finalImage.m_height);
  if (!io_data.m_output.m_finalImage.m_imageData) io_data.m_session->m_pendingError = i_memoryError;
}

// The live callback ran without "DeviceMutex": a getter may have given up meanwhile and taken
// the final image back. Takes the mutex again (io_deviceHold) and tells whether a getter
// still waits for the capture of i_mode, whose session field is i_session: only then is its
// final image made.
bool BDS_CaptureStillWaited(BDS_ProcessData& io_data, int i_mode, const std::atomic<int>& i_session,
                            tessel::Hold& io_deviceHold) TESSEL_NO_THREAD_SAFETY_ANALYSIS {
  if (!io_deviceHold.retake(g_u_finalImageMutexWaitMs)) return false;
  return io_data.m_settings.m_acquisitionMode == i_mode && i_session == 0;
}

void BDS_SignalSession(BDS_ProcessData& io_data, int i_slot) {
  if (io_data.m_setup.m_events && io_data.m_setup.m_events[i_slot])
    SetEvent(io_data.m_setup.m_events[i_slot]);
}

void BDS_ProcessLive(BDS_ProcessData& io_data, BDS_Image& io_frame, int i_handle,
                     tessel::Hold& io_deviceHold) {
  BDS_DeviceSession& l_session = *io_data.m_session;
  io_data.m_statistics[BDS_STAT_FRAMES_LIVE]++;
  if (l_session.m_liveCallback.load() == BDS_callbackDefault) {
    BDS_callbackDefault(i_handle, &io_frame, nullptr, nullptr, io_data.m_setup.m_userContext);
    return;
  }
  BDS_TakeHeader(io_data.m_output.m_liveImage, io_frame);
  io_data.m_output.m_liveImage.m_processingFlags = 0;
  if (BDS_IsNormalized(io_data)) {
    io_data.m_statistics[BDS_STAT_NORMALISATIONS_LIVE]++;
    uint64_t l_start = GetTickCount64();
    if (BDS_ICS_Wrapper_NormalizeImage(BDS_GetIcsSession(i_handle), &io_frame,
                                       io_data.m_settings.m_liveSamplingMode,
                                       &io_data.m_output.m_liveImage) == 0)
      io_data.m_output.m_liveImage.m_processingFlags |= BDS_PF_LIVE | BDS_PF_NORMALIZED;
    io_data.m_statistics[BDS_STAT_MS_ORISCA_LIVE] +=
        static_cast<uint32_t>(GetTickCount64() - l_start);
  } else {
    BDS_CopyLivePixels(io_data.m_output.m_liveImage, io_frame);
  }
  BDS_LiveProcessInfo l_info = {};
  BDS_ShowLive(io_data, &l_info, io_deviceHold, BDS_STAT_MS_CALLBACK_LIVE);
}

void BDS_ProcessDirect(BDS_ProcessData& io_data, BDS_Image& io_frame, int i_handle) {
  if (g_i_directImageReady) return;
  io_data.m_statistics[BDS_STAT_FRAMES_DIRECT]++;
  if (io_data.m_output.m_finalImage.m_imageData) {
    BDS_LOG(2, "--- EXT Free unused image in direct mode %d\n", i_handle);
    BDS_imageRelease(io_data.m_output.m_finalImage.m_imageData);
  }
  bool l_manufactured = io_data.m_setup.m_manufacturingMarker == BDS_MANUFACTURED;
  io_data.m_output.m_finalImage = io_frame;
  if (l_manufactured) {
    io_data.m_output.m_finalImage.m_width = io_data.m_setup.m_outputArea[0][2];
    io_data.m_output.m_finalImage.m_height = io_data.m_setup.m_outputArea[0][3];
  }
  uint64_t l_size = static_cast<uint64_t>(io_data.m_output.m_finalImage.m_width) *
                    io_data.m_output.m_finalImage.m_height;
  io_data.m_output.m_finalImage.m_imageData = BDS_imageAllocate(l_size);
  if (!io_data.m_output.m_finalImage.m_imageData) {
    io_data.m_session->m_pendingError = IE_MEMORY_ERROR_20;
  } else if (l_manufactured) {
    if (io_data.m_output.m_directFilter == 1) BDS_RowGainFilter(&io_frame, &io_frame);
    io_data.m_statistics[BDS_STAT_NORMALISATIONS_DIRECT]++;
    uint64_t l_start = GetTickCount64();
    int l_result = BDS_ICS_Wrapper_NormalizeImage(BDS_GetIcsSession(i_handle), &io_frame,
                                                  io_data.m_settings.m_directSamplingMode,
                                                  &io_data.m_output.m_finalImage);
    io_data.m_statistics[BDS_STAT_MS_ORISCA_DIRECT] +=
        static_cast<uint32_t>(GetTickCount64() - l_start);
    if (l_result == 0) {
      io_data.m_output.m_finalImage.m_processingFlags |= BDS_PF_DIRECT | BDS_PF_NORMALIZED;
    } else {
      // The buffer holds whatever the failed step left: the getter must not deliver it.
      io_data.m_session->m_pendingError = IE_ICS_ERROR_NORMALIZE;
    }
  } else {
    memcpy(io_data.m_output.m_finalImage.m_imageData, io_frame.m_imageData, l_size);
  }
  BDS_SignalSession(io_data, BDS_EVENT_SESSION);
  BDS_AnimateLedsAllOff(i_handle, &io_data.m_output.m_presenceResult);
  g_i_directImageReady = 1;
}

void BDS_Animate(int i_handle, unsigned char i_action,
                 const BDS_PresenceDetectionResult* i_result) {
  switch (i_action) {
    case AA_NONE:
    case AA_STOP_DTPR: return;
    case AA_ANIMATE_LEDS: BDS_AnimateLeds(i_handle, i_result); return;
    case AA_ANIMATE_LEDS_THUMB: BDS_AnimateLedsThumb(i_handle, i_result); return;
    default: BDS_AnimateLedsLeft(i_handle, i_result);
  }
}

void BDS_ProcessDetection(BDS_ProcessData& io_data, BDS_Image& io_frame, int i_handle,
                          tessel::Hold& io_deviceHold) TESSEL_NO_THREAD_SAFETY_ANALYSIS {
  if (io_data.m_output.m_detectionSession == -1) {
    io_data.m_statistics[BDS_STAT_FRAMES_OUT_OF_MODE]++;
    return;
  }
  io_data.m_statistics[BDS_STAT_FRAMES_DETECTION]++;
  BDS_TakeHeader(io_data.m_output.m_liveImage, io_frame);
  memset(&io_data.m_output.m_presenceResult, 0, sizeof(io_data.m_output.m_presenceResult));
  io_data.m_statistics[BDS_STAT_DETECTION_FRAMES]++;
  uint64_t l_start = GetTickCount64();
  int l_result = BDS_ICS_Wrapper_ProcessImageForPresenceDetection(
      BDS_GetIcsSession(i_handle), &io_frame, io_data.m_settings.m_liveSamplingMode,
      &io_data.m_output.m_liveImage, &io_data.m_output.m_presenceResult);
  io_data.m_statistics[BDS_STAT_MS_ORISCA_DETECTION] +=
      static_cast<uint32_t>(GetTickCount64() - l_start);
  if (l_result != 0) {
    io_deviceHold.release();
    return;
  }
  BDS_PresenceDetectionResult l_result_copy = io_data.m_output.m_presenceResult;
  // Past the callback "DeviceMutex" is not held and a getter may close the detection, which
  // rewrites the shared result: this frame's own result decides.
  const BDS_PresenceDetectionResult l_found = io_data.m_output.m_presenceResult;
  BDS_PresenceDetectionResult* l_pointer = &l_result_copy;
  BDS_LiveProcessInfo l_info = {};
  l_info.m_bytes[0] = static_cast<unsigned char>(l_result_copy.m_state & 0xFF);
  memcpy(&l_info.m_bytes[1], &l_pointer, sizeof(l_pointer));
  unsigned char l_action =
      BDS_ShowLive(io_data, &l_info, io_deviceHold, BDS_STAT_MS_CALLBACK_DETECTION);
  BDS_Animate(i_handle, l_action, &l_found);
  if (l_found.m_state != 0 && l_action != AA_STOP_DTPR) return;
  if (!BDS_CaptureStillWaited(io_data, AM_DETECTION, io_data.m_output.m_detectionSession,
                              io_deviceHold))
    return;
  BDS_PrepareFinalImage(io_data, io_frame, BDS_PF_NORMALIZED | BDS_PF_DETECTED, 0,
                        IE_MEMORY_ERROR_21);
  io_data.m_output.m_detectionSession = -1;
  BDS_AnimateLedsAllOff(i_handle, &io_data.m_output.m_presenceResult);
  BDS_SignalSession(io_data, l_action == AA_STOP_DTPR ? BDS_EVENT_STOP_CAPTURE : BDS_EVENT_SESSION);
}

// Rolled-finger and signature frames are shown as their headers only; the capture ends by a
// frame count or by the signature flag.
void BDS_ProcessCounted(BDS_ProcessData& io_data, BDS_Image& io_frame, tessel::Hold& io_deviceHold,
                        bool i_signature) {
  std::atomic<int>& l_sessionField = i_signature ? io_data.m_output.m_signatureSession
                                                 : io_data.m_output.m_rolledSession;
  if (l_sessionField == -1) {
    io_data.m_statistics[BDS_STAT_FRAMES_OUT_OF_MODE]++;
    return;
  }
  io_data.m_statistics[i_signature ? BDS_STAT_FRAMES_SIGNATURE : BDS_STAT_FRAMES_ROLLED]++;
  io_data.m_statistics[i_signature ? BDS_STAT_SIGNATURE_FRAMES : BDS_STAT_ROLLED_FRAMES]++;
  int& l_frames = i_signature ? io_data.m_output.m_signatureFrames
                              : io_data.m_output.m_rolledFrames;
  l_frames++;
  BDS_TakeHeader(io_data.m_output.m_liveImage, io_frame);
  BDS_BindOrisca();
  BDS_LiveProcessInfo l_info = {};
  BDS_ShowLive(io_data, &l_info, io_deviceHold,
               i_signature ? BDS_STAT_MS_CALLBACK_SIGNATURE : BDS_STAT_MS_CALLBACK_ROLLED);
  bool l_done = i_signature ? io_data.m_output.m_signatureInfo == 1
                            : l_frames > g_i_rolledFramesToImage;
  if (!l_done) return;
  if (!BDS_CaptureStillWaited(io_data, i_signature ? AM_SIGNATURE : AM_ROLLED_FINGER,
                              l_sessionField, io_deviceHold))
    return;
  BDS_PrepareFinalImage(
      io_data, io_frame,
      i_signature ? (BDS_PF_SIGNATURE | BDS_PF_NORMALIZED) : (BDS_PF_ROLLED | BDS_PF_NORMALIZED),
      i_signature ? 2 : 1, IE_MEMORY_ERROR_22);
  // No processing computes these images' pixels: hand over a blank page, never uninitialised
  // heap memory.
  if (io_data.m_output.m_finalImage.m_imageData)
    memset(io_data.m_output.m_finalImage.m_imageData, 255,
           static_cast<size_t>(io_data.m_output.m_finalImage.m_width) *
               io_data.m_output.m_finalImage.m_height);
  BDS_SignalSession(io_data, BDS_EVENT_SESSION);
  l_sessionField = -1;
}
}  // namespace

int BDS_callbackProcess(BDS_Image* io_frame, int i_handle, tessel::Hold& io_deviceHold) {
  BDS_ProcessData& l_data = *BDS_GetProcessData(i_handle);
  switch (l_data.m_settings.m_acquisitionMode) {
    case AM_LIVE: BDS_ProcessLive(l_data, *io_frame, i_handle, io_deviceHold); break;
    case AM_DIRECT: BDS_ProcessDirect(l_data, *io_frame, i_handle); break;
    case AM_DETECTION: BDS_ProcessDetection(l_data, *io_frame, i_handle, io_deviceHold); break;
    case AM_ROLLED_FINGER: BDS_ProcessCounted(l_data, *io_frame, io_deviceHold, false); break;
    case AM_SIGNATURE: BDS_ProcessCounted(l_data, *io_frame, io_deviceHold, true); break;
    default: break;
  }
  return 0;
}
