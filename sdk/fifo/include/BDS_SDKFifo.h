// The five-slot ring of received frames between the raw-stream parser (reception thread) and
// the extraction thread. One writer, one reader, one purger at a time; every operation but
// initialisation runs under the named mutex "FifoMutex".
#pragma once

#include <stdint.h>

#include <atomic>

#include "BDS_Image.h"
#include "tessel.h"
#include "tessel_hold.h"

#define FIFO_SLOTS 5
// m_fifoOverrunPolicy 1: a full ring replaces its newest frame; any other value: drops its oldest.
#define FIFO_POLICY_REPLACE_NEWEST 1

struct BDS_FifoData {
  // "FifoMutex", the innermost lock of a device: taken under "DeviceMutex" by the extraction
  // and the mode change, alone by the reception thread; nothing is waited for under it.
  tessel::Mutex m_fifoMutex;
  HANDLE m_fifoEvent;  // "FifoEvent", manual reset: set while the ring holds a frame
  uint8_t m_fifoWrite;
  uint8_t m_fifoRead;
  std::atomic<uint8_t> m_fifoCount;
  uint8_t m_fifoOverrunPolicy;
  BDS_Image m_fifoSlots[FIFO_SLOTS];  // unsealed frames; the ring owns their pixel buffers
  std::atomic<uint32_t> m_fifoOverruns;
  std::atomic<uint32_t> m_fifoPurged;
  std::atomic<bool> m_fifoOpen;  // between initialize and terminate
};

// Empties the ring and creates its mutex and event. 0.
int BDS_fifoInitialize(BDS_FifoData* io_fifo);
// Appends a frame and takes its buffer (from BDS_imageAllocate). 0; 1 when the FIFO is not open
// (the buffer is then released).
int BDS_fifoInsert(BDS_FifoData* io_fifo, unsigned char* i_pixels, uint32_t i_width,
                   uint32_t i_height, uint32_t i_frameNumber);
// Moves the oldest frame, buffer included, into *o_image. 0, or 1 when the ring is empty or the
// FIFO not open (*o_image untouched).
int BDS_fifoExtract(BDS_FifoData* io_fifo, BDS_Image* o_image);
// Releases every frame held. 0.
int BDS_fifoPurge(BDS_FifoData* io_fifo);
// Purges, then closes the mutex and the event. Call only once the producer has stopped (the
// reception thread ended): an insert racing a terminate would use closed handles.
int BDS_fifoTerminate(BDS_FifoData* io_fifo);
