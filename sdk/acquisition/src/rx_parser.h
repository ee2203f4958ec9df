// Shared by the receiver's sources: counter updates and buffer handling of the parser record.
#pragma once

#include "BDS_SDKAcquisition.h"

// Single writer (the reception thread): a plain load and store, readers only need the value.
inline void BDS_rxAdd(std::atomic<uint32_t>& io_counter, uint32_t i_amount) {
  io_counter.store(io_counter.load(std::memory_order_relaxed) + i_amount,
                   std::memory_order_relaxed);
}

// Releases the buffer the parser holds, if any.
void BDS_rxReleaseHeld(BDS_RxParser* io_parser);
// Holds the empty pseudo-image; on failure the pending error becomes IE_MEMORY_ERROR_10.
void BDS_rxHoldPseudoImage(BDS_RxParser* io_parser, std::atomic<int>* io_pendingError);
