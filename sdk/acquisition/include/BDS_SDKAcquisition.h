// Raw-stream receiver: cuts the scanner's byte stream, handed over in chunks of any length,
// into frames (sync pattern FF 00 x4, 8-byte header, width x height pixels) and inserts each
// complete frame into the device's FIFO. Runs on the device's reception thread only.
#pragma once

#include <stdint.h>

#include <atomic>

#include "BDS_SDKFifo.h"

#define RAW_SYNC_SIZE 8
#define RAW_HEADER_SIZE 8
#define ESD_SHORT_CHUNK_BYTES 32  // a chunk below this size is short
#define ESD_SHORT_CHUNK_LIMIT 10  // the 11th short chunk in a row is an ESD burst
#define RX_LOST_GAP_LIMIT 100     // numbering gaps of this size or more are not counted
// Largest frame the scanner can deliver; larger (or empty) headers count as lost sync.
#define RX_MAX_FRAME_PIXELS 8750000u

#define RX_STATE_SYNC 0
#define RX_STATE_HEADER 1
#define RX_STATE_PIXELS 2

#define RX_NEXT_PATTERN_CHECK 0   // sync frame when it follows the pixels directly, else lost
#define RX_NEXT_PATTERN_IGNORE 1  // after a refused header (already counted as lost)
#define RX_NEXT_PATTERN_UNSYNC 2  // after an oversync: the rescanned frame is never handed over

// Parser state and reception counters of one device, embedded in a zero-initialised record.
// The counters are written by the reception thread only and may be read by any thread.
struct BDS_RxParser {
  uint8_t m_rxState;
  uint8_t m_rxNextPattern;  // RX_NEXT_PATTERN_*: how the next pattern found is judged
  uint32_t m_rxIndex;
  uint8_t m_rxHeader[RAW_HEADER_SIZE];
  uint16_t m_rxWidth;
  uint16_t m_rxHeight;
  uint32_t m_rxSize;
  uint32_t m_rxFrameNumber;
  unsigned char* m_rxImageData;  // frame being received, the empty pseudo-image, or null
  uint32_t m_rxPosition;
  uint32_t m_rxScanned;
  uint32_t m_rxShortChunks;

  std::atomic<uint32_t> m_rxSyncFrames;
  std::atomic<uint32_t> m_rxLostFrames;
  std::atomic<uint32_t> m_rxBytes;
  std::atomic<uint32_t> m_rxFrameBytes;
  std::atomic<uint32_t> m_rxChunks;
  std::atomic<uint32_t> m_rxMinChunk;
  std::atomic<uint32_t> m_rxMaxChunk;
};

// Sets the device mode again on the scanner (purging the FIFO) after an ESD burst.
typedef int (*BDS_SetDeviceModeHook)(int i_handle, int i_deviceMode);

// What the receiver needs of its device, filled by the caller for each chunk.
struct BDS_RxDevice {
  int m_handle;
  int m_deviceMode;                       // current device mode, passed to the hook
  std::atomic<int>* m_pendingError;       // IE_MEMORY_ERROR_10 / _11 land here
  BDS_SetDeviceModeHook m_setDeviceMode;  // null: no reset (tests)
  BDS_FifoData* m_fifo;
};

// At device open, before the raw-data callback is installed: initialises the FIFO, resets the
// parser and every counter, allocates the empty pseudo-image (failure: *io_pendingError =
// IE_MEMORY_ERROR_10). Returns 0.
int BDS_initializeReceiveRawData(BDS_RxParser* io_parser, BDS_FifoData* io_fifo,
                                 std::atomic<int>* io_pendingError);
// One chunk of the stream. The caller (the device's raw-data callback) records the statistics
// event of the chunk first. Returns 0.
int BDS_receiveRawData(BDS_RxParser* io_parser, const BDS_RxDevice* i_device,
                       const unsigned char* i_data, int i_length);
// At device close, once the reception thread has ended: releases the buffer the parser holds.
int BDS_terminateReceiveRawData(BDS_RxParser* io_parser);
