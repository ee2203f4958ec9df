#include "BDS_ImageCounters.h"
#include "BDS_Log.h"
#include "fifo_slots.h"

namespace {
void closeHandles(BDS_FifoData* io_fifo) {
  io_fifo->m_fifoMutex.close();
  if (io_fifo->m_fifoEvent) closeWindowsHandle(&io_fifo->m_fifoEvent);
  io_fifo->m_fifoEvent = nullptr;
}

void releaseFrames(BDS_FifoData* io_fifo) TESSEL_REQUIRES(io_fifo->m_fifoMutex) {
  while (io_fifo->m_fifoCount.load() > 0) {
    BDS_Image& l_slot = io_fifo->m_fifoSlots[io_fifo->m_fifoRead];
    io_fifo->m_fifoPurged.fetch_add(1);
    BDS_LOG(2, "Free image while purging Fifo %i (Count = %d)\n", (int)l_slot.m_imageNumber,
            (int)io_fifo->m_fifoPurged.load());
    BDS_imageRelease(l_slot.m_imageData);
    l_slot = BDS_Image{};
    io_fifo->m_fifoRead = BDS_fifoNext(io_fifo->m_fifoRead);
    io_fifo->m_fifoCount.fetch_sub(1);
  }
  BDS_LOG(2, "Fifo is now empty.\n");
  ResetEvent(io_fifo->m_fifoEvent);
}
}  // namespace

int BDS_fifoInitialize(BDS_FifoData* io_fifo) {
  if (!io_fifo) return 0;
  // A ring left open by an earlier session would leak its frames and handles.
  if (io_fifo->m_fifoOpen.load()) BDS_fifoTerminate(io_fifo);
  io_fifo->m_fifoWrite = 0;
  io_fifo->m_fifoRead = 0;
  io_fifo->m_fifoCount.store(0);
  io_fifo->m_fifoOverrunPolicy = 0;
  io_fifo->m_fifoOverruns.store(0);
  io_fifo->m_fifoPurged.store(0);
  for (BDS_Image& l_slot : io_fifo->m_fifoSlots) l_slot = BDS_Image{};
  io_fifo->m_fifoMutex.open("FifoMutex");
  io_fifo->m_fifoEvent = nullptr;
  createWindowsEvent(&io_fifo->m_fifoEvent, 0, 1, "FifoEvent");
  if (!io_fifo->m_fifoMutex || !io_fifo->m_fifoEvent) {
    // Without its lock the ring cannot be shared; it stays closed and frames are dropped.
    BDS_LOG(1, "Fifo error: cannot create FifoMutex or FifoEvent.\n");
    closeHandles(io_fifo);
    return 0;
  }
  io_fifo->m_fifoOpen.store(true);
  return 0;
}

int BDS_fifoPurge(BDS_FifoData* io_fifo) {
  if (!io_fifo || !io_fifo->m_fifoOpen.load()) return 0;
  tessel::Hold l_hold(io_fifo->m_fifoMutex);
  if (l_hold.taken()) releaseFrames(io_fifo);
  return 0;
}

int BDS_fifoTerminate(BDS_FifoData* io_fifo) {
  if (!io_fifo || !io_fifo->m_fifoOpen.load()) return 0;
  // Closed under the lock: an insert that got the lock after us sees the ring closed.
  {
    tessel::Hold l_hold(io_fifo->m_fifoMutex);
    releaseFrames(io_fifo);
    io_fifo->m_fifoOpen.store(false);
  }
  closeHandles(io_fifo);
  return 0;
}
