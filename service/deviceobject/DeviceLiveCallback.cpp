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
  if (io_liveAction != nullptr) {
    *io_liveAction = AA_NONE;
  }
  if (l_self == nullptr) {
    return 0;
  }
  bool l_pending = l_self->m_forceRequested || l_self->m_stopRequested;
  if ((l_self->m_captureState != 1 && !l_pending) || l_self->m_captureRequest.load() == nullptr) {
    return 0;
  }
  bool l_auto = l_self->m_captureMode == MODE_AUTO;
  if (l_pending) {
    if (l_auto && io_liveAction != nullptr) {
      *io_liveAction = AA_STOP_DTPR;
      DO_LOG(1, "SDK Callback : AA_STOP_DTPR -  Force capture = %d , Stop capture = %d \n",
             l_self->m_forceRequested.load(), l_self->m_stopRequested.load());
    }
    return 0;
  }
  WaitForSingleObject(l_self->m_videoMutex, INFINITE);
  if (i_image != nullptr) {
    int l_counter = ++g_i_frameCounter;
    DO_LOG(2, "SDK Callback w = %d h = %d  counter = %d \n", static_cast<int>(i_image->m_width),
           static_cast<int>(i_image->m_height), l_counter);
    // 64-bit product: two 32-bit sides must not wrap into a small size.
    uint64_t l_size = static_cast<uint64_t>(i_image->m_width) * i_image->m_height;
    if (l_size > DEVICE_FRAME_BUFFER_SIZE) {
      DO_LOG(1, "=== ERROR Big frame ignored, size = %llu \n",
             static_cast<unsigned long long>(l_size));
    } else if (l_self->m_frameBuffer != nullptr &&
               (i_image->m_imageData != nullptr || l_size == 0)) {
      l_self->m_frame = *i_image;
      if (l_size != 0) {
        memcpy(l_self->m_frameBuffer, i_image->m_imageData, l_size);
      }
      l_self->m_frame.m_imageData = l_self->m_frameBuffer;
    }
  }
  if (l_auto && i_info != nullptr) {
    const BDS_PresenceDetectionResult* l_result = nullptr;
    memcpy(&l_result, &i_info->m_bytes[1], sizeof(l_result));
    if (l_result != nullptr) {
      l_self->m_previousDetection = l_self->m_currentDetection;
      memcpy(&l_self->m_currentDetection, l_result, sizeof(l_self->m_currentDetection));
    }
  }
  ReleaseMutex(l_self->m_videoMutex);
  SetEvent(l_self->m_frameEvent);
  if (io_liveAction != nullptr && l_self->m_ledMode == MODE_AUTO) {
    *io_liveAction = capturePositionInfo(l_self->m_capturePosition).m_liveAction;
  }
  return 0;
}
