/*
 * Moves frames into the ring at the write index and out of it at the read index, both under the
 * ring's mutex. The two indices are equal in an empty ring and in a full one, so the count tells
 * these cases apart. A pixel buffer changes owner with its frame: the ring holds it from the
 * insert until an extract hands it to the caller or an overrun releases it.
 */
#include "BDS_ImageCounters.h"
#include "BDS_Log.h"
#include "fifo_slots.h"

namespace {
// A full ring makes room for one frame by the overrun policy.
void makeRoom(BDS_FifoData* io_fifo) TESSEL_REQUIRES(io_fifo->m_fifoMutex) {
  io_fifo->m_fifoOverruns.fetch_add(1);
  const int l_overruns = (int)io_fifo->m_fifoOverruns.load();
  BDS_LOG(1, "Fifo overrun during insertion (Count = %d)\n",
          (int)io_fifo->m_fifoSlots[io_fifo->m_fifoWrite].m_imageNumber);
  if (io_fifo->m_fifoOverrunPolicy == FIFO_POLICY_REPLACE_NEWEST) {
    // Steps back to the newest frame; adding FIFO_SLOTS first keeps the value from going negative,
    // so 0 becomes (0 + 5 - 1) % 5 = 4.
    io_fifo->m_fifoWrite = (uint8_t)((io_fifo->m_fifoWrite + FIFO_SLOTS - 1) % FIFO_SLOTS);
    BDS_Image& l_newest = io_fifo->m_fifoSlots[io_fifo->m_fifoWrite];
    BDS_LOG(2, "FIFO Free image while erasing newer %i (Count = %d)\n", (int)l_newest.m_imageNumber,
            l_overruns);
    BDS_imageRelease(l_newest.m_imageData);
    l_newest = BDS_Image{};
  } else {
    // In a full ring the write index has caught up with the read index, so this slot holds the
    // oldest frame.
    BDS_Image& l_oldest = io_fifo->m_fifoSlots[io_fifo->m_fifoWrite];
    BDS_LOG(2, "FIFO Free image while erasing older %i (Count = %d)\n", (int)l_oldest.m_imageNumber,
            l_overruns);
    BDS_imageRelease(l_oldest.m_imageData);
    l_oldest = BDS_Image{};
    io_fifo->m_fifoRead = BDS_fifoNext(io_fifo->m_fifoRead);
  }
  // The insert adds one again, so the count stays at 5 after an overrun.
  io_fifo->m_fifoCount.fetch_sub(1);
}

// A frame for a ring that is closed is released, not stored where nobody will free it.
int BDS_DropFrame(unsigned char* i_pixels, uint32_t i_frameNumber) {
  BDS_LOG(1, "Fifo error: fifo is closed, image %i dropped.\n", (int)i_frameNumber);
  BDS_imageRelease(i_pixels);
  return 1;
}
}  // namespace

int BDS_fifoInsert(BDS_FifoData* io_fifo, unsigned char* i_pixels, uint32_t i_width,
                   uint32_t i_height, uint32_t i_frameNumber) {
  // Zeroes the fields not set below, m_magic among them, which leaves the frame unsealed.
  BDS_Image l_frame{};
  l_frame.m_width = i_width;
  l_frame.m_height = i_height;
  l_frame.m_imageNumber = i_frameNumber;
  l_frame.m_imageData = i_pixels;
  // Open is checked again under the lock: a terminate may have run while we waited.
  if (!io_fifo || !io_fifo->m_fifoOpen.load()) return BDS_DropFrame(i_pixels, i_frameNumber);
  tessel::Hold l_hold(io_fifo->m_fifoMutex);
  if (!l_hold.taken() || !io_fifo->m_fifoOpen.load()) {
    l_hold.release();
    return BDS_DropFrame(i_pixels, i_frameNumber);
  }
  if (io_fifo->m_fifoCount.load() >= FIFO_SLOTS) makeRoom(io_fifo);
  // The slot is free here, since makeRoom has emptied it if the ring was full; no buffer is
  // overwritten.
  io_fifo->m_fifoSlots[io_fifo->m_fifoWrite] = l_frame;
  io_fifo->m_fifoWrite = BDS_fifoNext(io_fifo->m_fifoWrite);
  io_fifo->m_fifoCount.fetch_add(1);
  BDS_LOG(1, "Added in fifo, contains %d images.\n", (int)io_fifo->m_fifoCount.load());
  // Set while the lock is held, so no extract can reset the event between the count and this call.
  SetEvent(io_fifo->m_fifoEvent);
  return 0;
}

int BDS_fifoExtract(BDS_FifoData* io_fifo, BDS_Image* o_image) {
  if (!io_fifo || !o_image || !io_fifo->m_fifoOpen.load()) return 1;
  tessel::Hold l_hold(io_fifo->m_fifoMutex);
  if (!l_hold.taken()) return 1;
  int l_rc = 0;
  if (!io_fifo->m_fifoOpen.load()) {
    l_rc = 1;
  } else if (io_fifo->m_fifoCount.load() == 0) {
    BDS_LOG(1, "Fifo error: fifo was empty, no image can be extracted.\n");
    l_rc = 1;
  } else {
    BDS_Image& l_oldest = io_fifo->m_fifoSlots[io_fifo->m_fifoRead];
    *o_image = l_oldest;
    // The ring forgets the pointer, so the buffer now has the caller as its one owner.
    l_oldest = BDS_Image{};
    io_fifo->m_fifoRead = BDS_fifoNext(io_fifo->m_fifoRead);
    io_fifo->m_fifoCount.fetch_sub(1);
  }
  // Also runs after finding the ring empty, so a stale signal does not keep waking the reader.
  if (io_fifo->m_fifoCount.load() == 0) ResetEvent(io_fifo->m_fifoEvent);
  BDS_LOG(1, "Fifo extract done, now has %d images.\n", (int)io_fifo->m_fifoCount.load());
  return l_rc;
}
