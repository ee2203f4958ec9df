/*
 * Opens and closes the parser's side of a reception session, under the rule that the parser owns
 * at most one image buffer and releases it before taking another. Opening resets the FIFO, the
 * parse state and the counters, then takes the pseudo-image; closing gives back whatever buffer is
 * held. Both must run while no chunk is being parsed.
 */
#include "BDS_ImageCounters.h"
#include "BDS_Log.h"
#include "BDS_ReturnCodes.h"
#include "rx_parser.h"

// Clearing the pointer keeps a later open or close from releasing the same buffer twice.
void BDS_rxReleaseHeld(BDS_RxParser* io_parser) {
  BDS_imageRelease(io_parser->m_rxImageData);
  io_parser->m_rxImageData = nullptr;
}

// Overwrites the pointer without releasing it, so BDS_rxReleaseHeld must come first.
void BDS_rxHoldPseudoImage(BDS_RxParser* io_parser, std::atomic<int>* io_pendingError) {
  io_parser->m_rxImageData = BDS_imageAllocate(0);
  if (!io_parser->m_rxImageData) {
    if (io_pendingError) io_pendingError->store(IE_MEMORY_ERROR_10);
    BDS_LOG(1, "MALLOC returned 0 for size %d\n", 0);
  }
}

int BDS_initializeReceiveRawData(BDS_RxParser* io_parser, BDS_FifoData* io_fifo,
                                 std::atomic<int>* io_pendingError) {
  BDS_fifoInitialize(io_fifo);
  if (!io_parser) return 0;
  BDS_rxReleaseHeld(io_parser);  // left by a session that was never terminated
  io_parser->m_rxState = RX_STATE_SYNC;
  io_parser->m_rxNextPattern = RX_NEXT_PATTERN_CHECK;
  io_parser->m_rxIndex = 0;
  for (uint8_t& l_byte : io_parser->m_rxHeader) l_byte = 0;
  io_parser->m_rxWidth = 0;
  io_parser->m_rxHeight = 0;
  io_parser->m_rxSize = 0;
  io_parser->m_rxFrameNumber = 0;
  io_parser->m_rxPosition = 0;
  io_parser->m_rxScanned = 0;
  io_parser->m_rxShortChunks = 0;
  io_parser->m_rxSyncFrames.store(0);
  io_parser->m_rxLostFrames.store(0);
  io_parser->m_rxBytes.store(0);
  io_parser->m_rxFrameBytes.store(0);
  io_parser->m_rxChunks.store(0);
  // Starts at the largest value so that the first chunk can lower it.
  io_parser->m_rxMinChunk.store(0xFFFFFFFFu);
  io_parser->m_rxMaxChunk.store(0);
  BDS_rxHoldPseudoImage(io_parser, io_pendingError);
  return 0;
}

int BDS_terminateReceiveRawData(BDS_RxParser* io_parser) {
  if (!io_parser) return 0;
  BDS_rxReleaseHeld(io_parser);
  // The counters are left alone and keep their totals until the next open.
  io_parser->m_rxState = RX_STATE_SYNC;
  io_parser->m_rxIndex = 0;
  io_parser->m_rxPosition = 0;
  return 0;
}
