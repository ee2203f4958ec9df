/*
 * Rebuilds frames from a raw byte stream that arrives in chunks cut at any point.
 * BDS_receiveRawData walks through a chunk and passes the current position to the handler of the
 * current state: pattern search, header, pixels, then pattern search again. All progress is kept
 * in the parser record, so a pattern, a header or a run of pixels may span chunks. A frame goes to
 * the FIFO only when the pattern after its pixels is found, not when its last pixel arrives.
 */
#include <string.h>

#include "BDS_ImageCounters.h"
#include "BDS_Log.h"
#include "BDS_ReturnCodes.h"
#include "rx_parser.h"

namespace {
const unsigned char g_t_syncPattern[RAW_SYNC_SIZE] = {0xFF, 0x00, 0xFF, 0x00,
                                                      0xFF, 0x00, 0xFF, 0x00};

// Runs before the discharge check, so a chunk that is then discarded still counts. The two
// comparisons are independent because a first chunk can be both the longest and the shortest.
void countChunk(BDS_RxParser* io_parser, uint32_t i_length) {
  BDS_rxAdd(io_parser->m_rxBytes, i_length);
  BDS_rxAdd(io_parser->m_rxChunks, 1);
  if (i_length > io_parser->m_rxMaxChunk.load(std::memory_order_relaxed))
    io_parser->m_rxMaxChunk.store(i_length, std::memory_order_relaxed);
  if (i_length < io_parser->m_rxMinChunk.load(std::memory_order_relaxed))
    io_parser->m_rxMinChunk.store(i_length, std::memory_order_relaxed);
}

// A burst of tiny chunks is how an electrostatic discharge shows: the scanner's mode is set
// again and the parser starts over (counters kept).
void resetAfterDischarge(BDS_RxParser* io_parser, const BDS_RxDevice* i_device) {
  BDS_LOG(1, "ESD detected\n");
  if (i_device->m_setDeviceMode)
    i_device->m_setDeviceMode(i_device->m_handle, i_device->m_deviceMode);
  io_parser->m_rxShortChunks = 0;
  io_parser->m_rxFrameNumber = 0;
  // With scanned and size both 0, a stream that restarts on a pattern passes the check in
  // onPattern (8 == 0 + 8) and counts no loss.
  io_parser->m_rxScanned = 0;
  io_parser->m_rxState = RX_STATE_SYNC;
  io_parser->m_rxNextPattern = RX_NEXT_PATTERN_CHECK;
  io_parser->m_rxPosition = 0;
  io_parser->m_rxIndex = 0;
  // Zero dimensions keep onPattern from handing over the interrupted frame's buffer, which stays
  // held until startFrame releases it.
  io_parser->m_rxWidth = 0;
  io_parser->m_rxHeight = 0;
  io_parser->m_rxSize = 0;
  if (!io_parser->m_rxImageData) BDS_rxHoldPseudoImage(io_parser, i_device->m_pendingError);
  BDS_LOG(1, "Exiting BDS_callbackReceiveRawData because ESD was detected.\n");
}

// The pattern closes the previous frame: handed over when it follows the pixels directly.
void onPattern(BDS_RxParser* io_parser, const BDS_RxDevice* i_device) {
  // The rule is read and put back to CHECK at once, so an exception set by startFrame or
  // takePixels lasts for one pattern.
  const uint8_t l_rule = io_parser->m_rxNextPattern;
  io_parser->m_rxNextPattern = RX_NEXT_PATTERN_CHECK;
  if (l_rule == RX_NEXT_PATTERN_IGNORE) return;
  // For a 7x5 frame the pixels add 35 to m_rxScanned and the pattern 8, which equals 35 + 8. Stray
  // bytes in between raise the count and turn the frame into a loss.
  if (l_rule == RX_NEXT_PATTERN_CHECK &&
      io_parser->m_rxScanned == io_parser->m_rxSize + RAW_SYNC_SIZE) {
    if (!io_parser->m_rxImageData) {
      io_parser->m_rxWidth = 0;
      io_parser->m_rxHeight = 0;
    }
    BDS_rxAdd(io_parser->m_rxSyncFrames, 1);
    BDS_rxAdd(io_parser->m_rxFrameBytes,
              (uint32_t)io_parser->m_rxWidth * io_parser->m_rxHeight + RAW_HEADER_SIZE);
    if (io_parser->m_rxWidth && io_parser->m_rxHeight && io_parser->m_rxImageData) {
      BDS_fifoInsert(i_device->m_fifo, io_parser->m_rxImageData, io_parser->m_rxWidth,
                     io_parser->m_rxHeight, io_parser->m_rxFrameNumber);
      // The buffer now belongs to the FIFO; clearing the pointer keeps startFrame from releasing
      // it.
      io_parser->m_rxImageData = nullptr;
    }
    return;
  }
  BDS_LOG(2, "--- ACQ Unsync detected (# %d) Scn %d\n", (int)io_parser->m_rxFrameNumber,
          (int)io_parser->m_rxScanned);
  BDS_rxReleaseHeld(io_parser);
  BDS_rxAdd(io_parser->m_rxLostFrames, 1);
}

size_t scanSync(BDS_RxParser* io_parser, const BDS_RxDevice* i_device, const unsigned char* i_data,
                size_t i_at, size_t i_length) {
  // A partial match carries over between chunks: if one ends in FF 00 FF, the search resumes at
  // index 3.
  uint32_t l_index = io_parser->m_rxIndex;
  size_t l_at = i_at;
  while (l_at < i_length) {
    const unsigned char l_byte = i_data[l_at++];
    // On a mismatch the longest prefix still matched is FF when the byte is FF, else nothing.
    if (l_byte == g_t_syncPattern[l_index])
      ++l_index;
    else
      l_index = l_byte == 0xFF ? 1 : 0;
    if (l_index == RAW_SYNC_SIZE) break;
  }
  // Noise and pattern bytes both count, and they must be added before onPattern compares the
  // total.
  io_parser->m_rxScanned += (uint32_t)(l_at - i_at);
  if (l_index == RAW_SYNC_SIZE) {
    io_parser->m_rxIndex = 0;
    io_parser->m_rxState = RX_STATE_HEADER;
    onPattern(io_parser, i_device);
  } else {
    io_parser->m_rxIndex = l_index;
  }
  return l_at;
}

void startFrame(BDS_RxParser* io_parser, const BDS_RxDevice* i_device) {
  const uint8_t* l_header = io_parser->m_rxHeader;
  // Low byte first: C4 09 gives 0x09C4, which is 2500.
  const uint16_t l_width = (uint16_t)(l_header[0] | l_header[1] << 8);
  const uint16_t l_height = (uint16_t)(l_header[2] | l_header[3] << 8);
  const uint32_t l_number = (uint32_t)l_header[4] | (uint32_t)l_header[5] << 8 |
                            (uint32_t)l_header[6] << 16 | (uint32_t)l_header[7] << 24;
  // Whatever is still held (the pseudo-image, a frame that never closed) is done with.
  BDS_rxReleaseHeld(io_parser);
  // Widened before multiplying, since 65535 x 65535 would overflow the int that both factors
  // promote to.
  const uint64_t l_size = (uint64_t)l_width * l_height;
  io_parser->m_rxPosition = 0;
  io_parser->m_rxScanned = 0;
  if (l_size == 0 || l_size > RX_MAX_FRAME_PIXELS) {
    // No frame of the scanner has this size: the header is noise, the stream out of step.
    BDS_LOG(1, "+++ ACQ Invalid header %dx%d (# %d)\n", (int)l_width, (int)l_height, (int)l_number);
    // m_rxFrameNumber is left alone here, so the next gap is measured from the last accepted
    // header.
    BDS_rxAdd(io_parser->m_rxLostFrames, 1);
    io_parser->m_rxWidth = 0;
    io_parser->m_rxHeight = 0;
    io_parser->m_rxSize = 0;
    io_parser->m_rxNextPattern = RX_NEXT_PATTERN_IGNORE;
    io_parser->m_rxState = RX_STATE_SYNC;
    return;
  }
  io_parser->m_rxWidth = l_width;
  io_parser->m_rxHeight = l_height;
  io_parser->m_rxSize = (uint32_t)l_size;
  io_parser->m_rxImageData = BDS_imageAllocate(l_size);
  if (!io_parser->m_rxImageData) {
    // Framing goes on without a buffer: the size stays set, takePixels steps over the pixels, and
    // the following frame is still found in step.
    if (i_device->m_pendingError) i_device->m_pendingError->store(IE_MEMORY_ERROR_11);
    BDS_LOG(1, "MALLOC returned 0 for size %d\n", (int)l_size);
  }
  const uint32_t l_previous = io_parser->m_rxFrameNumber;
  // Unsigned arithmetic: going from 2 to 5 gives 2 lost frames, while going back from 2 to 1 wraps
  // to 0xFFFFFFFE, which fails the limit test and counts nothing.
  const uint32_t l_gap = l_number - l_previous - 1;
  if (l_number != l_previous + 1 && l_gap < RX_LOST_GAP_LIMIT) {
    BDS_rxAdd(io_parser->m_rxLostFrames, l_gap);
    BDS_LOG(1, ">>> ACQ Lost frame detected %i (Count = %d)\n", (int)(l_previous + 1), (int)l_gap);
  }
  io_parser->m_rxFrameNumber = l_number;
  io_parser->m_rxState = RX_STATE_PIXELS;
}

size_t takeHeader(BDS_RxParser* io_parser, const BDS_RxDevice* i_device,
                  const unsigned char* i_data, size_t i_at, size_t i_length) {
  // Takes the smaller of what the header lacks and what the chunk still has, so the copy stays
  // inside both.
  const size_t l_take = RAW_HEADER_SIZE - io_parser->m_rxIndex < i_length - i_at
                            ? RAW_HEADER_SIZE - io_parser->m_rxIndex
                            : i_length - i_at;
  memcpy(io_parser->m_rxHeader + io_parser->m_rxIndex, i_data + i_at, l_take);
  io_parser->m_rxIndex += (uint32_t)l_take;
  if (io_parser->m_rxIndex == RAW_HEADER_SIZE) {
    io_parser->m_rxIndex = 0;
    startFrame(io_parser, i_device);
  }
  return i_at + l_take;
}

size_t takePixels(BDS_RxParser* io_parser, const unsigned char* i_data, size_t i_at,
                  size_t i_length) {
  // Zero when an earlier chunk already completed the pixels; the slice is then empty and only the
  // check of the following bytes is repeated.
  const uint32_t l_missing = io_parser->m_rxSize - io_parser->m_rxPosition;
  const uint32_t l_slice = l_missing < i_length - i_at ? l_missing : (uint32_t)(i_length - i_at);
  io_parser->m_rxScanned += l_slice;
  if (io_parser->m_rxImageData)
    memcpy(io_parser->m_rxImageData + io_parser->m_rxPosition, i_data + i_at, l_slice);
  io_parser->m_rxPosition += l_slice;
  size_t l_at = i_at + l_slice;
  // With fewer than two bytes left the check below cannot run, and the scanned count in onPattern
  // decides alone.
  if (io_parser->m_rxPosition < io_parser->m_rxSize) return l_at;
  // Complete: the next pattern must start right here.
  if (i_length - l_at > 1 && !(i_data[l_at] == 0xFF && i_data[l_at + 1] == 0x00)) {
    // Taken back so that a rescan of the same bytes does not count them twice.
    io_parser->m_rxScanned -= l_slice;
    io_parser->m_rxNextPattern = RX_NEXT_PATTERN_UNSYNC;
    if (i_at > RAW_SYNC_SIZE) {
      BDS_LOG(1, "+++ ACQ Oversync detected %d (# %d) Scn %d | Cnt %d\n", (int)io_parser->m_rxSize,
              (int)io_parser->m_rxFrameNumber, (int)io_parser->m_rxScanned, (int)i_length);
      return i_length;  // pixels stay complete: the next chunk starts with the same check
    }
    l_at = i_at;  // search the pattern from where the slice began
  }
  io_parser->m_rxPosition = 0;
  io_parser->m_rxIndex = 0;
  io_parser->m_rxState = RX_STATE_SYNC;
  return l_at;
}
}  // namespace

int BDS_receiveRawData(BDS_RxParser* io_parser, const BDS_RxDevice* i_device,
                       const unsigned char* i_data, int i_length) {
  if (!io_parser || !i_device || !i_data || i_length <= 0) return 0;
  const size_t l_length = (size_t)i_length;
  countChunk(io_parser, (uint32_t)i_length);
  if (l_length < ESD_SHORT_CHUNK_BYTES) {
    // A run of short chunks ends at the first longer one; the chunk that exceeds the limit is
    // dropped unparsed.
    if (++io_parser->m_rxShortChunks > ESD_SHORT_CHUNK_LIMIT) {
      resetAfterDischarge(io_parser, i_device);
      return 0;
    }
  } else {
    io_parser->m_rxShortChunks = 0;
  }
  size_t l_at = 0;
  // A handler may return the position it was given, as takePixels does before a rescan, but it has
  // then changed the state, so the loop still advances.
  while (l_at < l_length) {
    switch (io_parser->m_rxState) {
      case RX_STATE_HEADER: l_at = takeHeader(io_parser, i_device, i_data, l_at, l_length); break;
      case RX_STATE_PIXELS: l_at = takePixels(io_parser, i_data, l_at, l_length); break;
      default: l_at = scanSync(io_parser, i_device, i_data, l_at, l_length); break;
    }
  }
  return 0;
}
