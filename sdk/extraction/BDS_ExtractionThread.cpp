#include "BDS_DeviceHooks.h"
#include "BDS_Devices.h"
#include "BDS_Extraction.h"
#include "BDS_ImageCounters.h"
#include "BDS_Log.h"
#include "BDS_SDKFifo.h"

namespace {
const uint32_t g_u_fifoWaitMs = 50;
// A busy "DeviceMutex" (a mode change under way) is waited for this long before the pass
// gives up and leaves the frames queued.
const uint32_t g_u_deviceMutexWaitMs = 10;

bool BDS_FrameBelongsToMode(const BDS_ProcessData& i_data, const BDS_Image& i_frame) {
  if (i_data.m_settings.m_deviceMode == 0 || (i_data.m_settings.m_flags & BDS_FLAG_NO_ORISCA_MODE))
    return true;
  return static_cast<uint64_t>(i_frame.m_width) * i_frame.m_height ==
         static_cast<uint64_t>(i_data.m_settings.m_expectedFrameSize);
}

void BDS_DrainFifo(BDS_ProcessData& io_data) {
  BDS_DeviceSession& l_session = *io_data.m_session;
  while (io_data.m_fifo.m_fifoCount > 0) {
    // The per-mode processing releases the hold for the live callback and may take it again.
    tessel::Hold l_deviceHold(io_data.m_setup.m_deviceMutex, g_u_deviceMutexWaitMs);
    if (!l_deviceHold.taken()) {
      BDS_LOG(1, "ERROR: Extraction thread had the event but not the mutex.\n");
      return;
    }
    BDS_Image l_frame = {};
    if (BDS_fifoExtract(&io_data.m_fifo, &l_frame) == 0) {
      io_data.m_statistics[BDS_STAT_FRAMES_EXTRACTED]++;
      if (BDS_FrameBelongsToMode(io_data, l_frame)) {
        BDS_callbackProcess(&l_frame, l_session.m_handle, l_deviceHold);
      } else {
        uint32_t l_count = ++io_data.m_statistics[BDS_STAT_FRAMES_OUT_OF_MODE];
        BDS_LOG(2, "--- EXT Image out of current mode %i (Count = %lu) %d %d %d\n",
                io_data.m_settings.m_deviceMode.load(), static_cast<unsigned long>(l_count),
                l_frame.m_width, l_frame.m_height, io_data.m_settings.m_expectedFrameSize.load());
      }
      BDS_imageRelease(l_frame.m_imageData);
    }
  }
}
}  // namespace

void* BDS_ExtractionThread(void* i_processData) {
  BDS_ProcessData& l_data = *static_cast<BDS_ProcessData*>(i_processData);
  BDS_DeviceSession& l_session = *l_data.m_session;
  WaitForSingleObject(l_session.m_startExtractionEvent, INFINITE);
  ResetEvent(l_session.m_startExtractionEvent);
  // The stop event also ends the wait for frames, so that a close need not wait it out.
  const HANDLE l_wakers[2] = {l_data.m_fifo.m_fifoEvent, l_session.m_stopExtractionEvent};
  while (WaitForSingleObject(l_session.m_stopExtractionEvent, 0) != WAIT_OBJECT_0) {
    BDS_GetDeviceHooks().m_recordExtractionPass(l_session.m_handle);
    if (WaitForMultipleObjects(2, l_wakers, 0, g_u_fifoWaitMs) != WAIT_OBJECT_0) continue;
    BDS_DrainFifo(l_data);
  }
  BDS_LOG(1, "Stop acquisition event received.\n");
  ResetEvent(l_session.m_stopExtractionEvent);
  // The FIFO is terminated by the close once the reception thread, its producer, has ended.
  SetEvent(l_session.m_endExtractionEvent);
  return nullptr;
}
