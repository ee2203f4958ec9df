// Halcore's live-frame callback: keeps a copy of the frame and its detection result.
#include "DeviceObject.h"
#include "DeviceObjectLog.h"
#include "DevicePositions.h"

#include <atomic>
#include <cstdint>
#include <cstring>

int DeviceObject::sdkCallback(int, BDS_Image* i_image, BDS_LiveProcessInfo* i_info,
                              unsigned char* io_liveAction, void* i_userContext) {
  DeviceObject* l_self = static_cast<DeviceObject*>(i_userContext);
  // Written before any return, so the early exits below leave a defined answer.
  if (io_liveAction != nullptr) {
    *io_liveAction = AA_NONE;
  }
  if (l_self == nullptr) {
    return 0;
  }
  // A local copy: the decisions below all rest on the same state and settings, even if the session
  // changes meanwhile.
  const CaptureView l_view = l_self->m_session.view();
  const CaptureState& l_state = l_view.m_state;
  if ((!l_state.waitsForImage() && !l_state.asked()) || !l_view.m_hasRequest) {
    return 0;
  }
  bool l_auto = l_view.m_settings.m_captureMode == MODE_AUTO;
  // Once asked() holds, the frame is neither kept nor signalled; in MODE_AUTO the answer also
  // tells the SDK to stop.
  if (l_state.asked()) {
    if (l_auto && io_liveAction != nullptr) {
      *io_liveAction = AA_STOP_DTPR;
      DO_LOG(1, "SDK Callback : AA_STOP_DTPR -  Force capture = %d , Stop capture = %d \n",
             l_state.m_forceAsked, l_state.m_stopAsked);
    }
    return 0;
  }
  FrameStore& l_frames = l_self->m_frames;
  // Covers the frame and its detection together, so a reader holding this mutex does not see one
  // of them half written.
  tessel::Hold l_hold(l_frames.videoMutex());
  if (i_image != nullptr) {
    int l_counter = ++g_i_frameCounter;
    DO_LOG(2, "SDK Callback w = %d h = %d  counter = %d \n", static_cast<int>(i_image->m_width),
           static_cast<int>(i_image->m_height), l_counter);
    // 64-bit product: two 32-bit sides must not wrap into a small size.
    uint64_t l_size = static_cast<uint64_t>(i_image->m_width) * i_image->m_height;
    if (l_size > DEVICE_FRAME_BUFFER_SIZE) {
      DO_LOG(1, "=== ERROR Big frame ignored, size = %llu \n",
             static_cast<unsigned long long>(l_size));
    } else {
      l_frames.keepFrame(*i_image);
    }
  }
  if (l_auto && i_info != nullptr) {
    const BDS_PresenceDetectionResult* l_result = nullptr;
    // The bytes from index 1 on hold a pointer to the result, not the result itself. That address
    // may not be aligned for a pointer, so it is copied out and not read through a cast.
    memcpy(&l_result, &i_info->m_bytes[1], sizeof(l_result));
    if (l_result != nullptr) {
      l_frames.keepDetection(*l_result);
    }
  }
  // Released before the signal, so that a woken thread can take the video mutex at once. A frame
  // ignored for its size is signalled too.
  l_hold.release();
  l_frames.signalFrame();
  if (io_liveAction != nullptr && l_view.m_settings.m_ledMode == MODE_AUTO) {
    *io_liveAction = capturePositionInfo(l_view.m_settings.m_position).m_liveAction;
  }
  return 0;
}
