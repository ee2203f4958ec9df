// The ring's mutex, waited for without time limit.
#pragma once

#include "BDS_SDKFifo.h"

// An abandoned mutex counts as taken, because Windows gives its ownership to the waiter.
inline bool BDS_fifoLock(BDS_FifoData* io_fifo) {
  const uint32_t l_wait = WaitForSingleObject(io_fifo->m_fifoMutex, INFINITE);
  return l_wait == WAIT_OBJECT_0 || l_wait == WAIT_ABANDONED;
}

inline void BDS_fifoUnlock(BDS_FifoData* io_fifo) { ReleaseMutex(io_fifo->m_fifoMutex); }

// Slot 4 is followed by (4 + 1) % 5 = 0.
inline uint8_t BDS_fifoNext(uint8_t i_slot) { return (uint8_t)((i_slot + 1) % FIFO_SLOTS); }
