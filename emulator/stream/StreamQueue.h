// The bytes the scanner has ready on its image endpoint, as a queue of segments that share the
// rendered pixel buffers, and the filling of the host's bulk and isochronous transfers from it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <memory>
#include <vector>

#include "DravikEmulator.h"

namespace dravik_emulator {

#define RAW_FRAME_HEADER_SIZE 16  // sync pattern and header

struct Segment {
  std::shared_ptr<const std::vector<unsigned char>> m_data;
  size_t m_offset = 0;
  size_t m_length = 0;
  bool m_endsTransfer = false;  // the device ends the transfer (or packet) after this segment
};

// Sync pattern FF 00 x 4, width, height, frame number (little-endian), then i_pixelsKept of the
// frame's pixels (fewer than width x height for a truncated frame).
std::vector<Segment> FrameSegments(
    uint16_t i_width, uint16_t i_height, uint32_t i_number,
    const std::shared_ptr<const std::vector<unsigned char>>& i_pixels, size_t i_pixelsKept);

class StreamQueue {
 public:
  void push(const Segment& i_segment);
  void clear();
  bool empty() const { return m_segments.empty(); }
  // Up to the request's size, ending early after a segment that ends a transfer.
  void fillBulk(StreamRequest& io_request);
  // Packet by packet; a packet whose mask bit is clear stays empty (packets beyond 64 are
  // always served).
  void fillIso(StreamRequest& io_request, uint64_t i_mask);

 private:
  // Copies up to i_room bytes; stops after a segment that ends a transfer.
  size_t take(unsigned char* o_bytes, size_t i_room);
  std::deque<Segment> m_segments;
};

}  // namespace dravik_emulator
