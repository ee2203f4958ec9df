/*
 * Turns frames into byte segments and copies those segments into the host's transfers. A frame
 * becomes a fresh header segment and, if pixels are kept, a segment that shares the rendered
 * buffer, so queued frames cost no pixel copies. Both kinds of transfer draw from the front of the
 * same queue through take, which uses up segments piecemeal, so a frame may span several
 * transfers. The queue has no lock of its own; callers must serialize access to it.
 */
#include "StreamQueue.h"

#include <string.h>

namespace dravik_emulator {

std::vector<Segment> FrameSegments(
    uint16_t i_width, uint16_t i_height, uint32_t i_number,
    const std::shared_ptr<const std::vector<unsigned char>>& i_pixels, size_t i_pixelsKept) {
  auto l_header = std::make_shared<std::vector<unsigned char>>(RAW_FRAME_HEADER_SIZE);
  unsigned char* l_h = l_header->data();
  for (int l_i = 0; l_i < 8; ++l_i) l_h[l_i] = (l_i % 2 == 0) ? 0xFF : 0x00;
  // Low byte first: a width of 2000 (0x07D0) is written as D0 07.
  l_h[8] = (unsigned char)(i_width & 0xFF);
  l_h[9] = (unsigned char)(i_width >> 8);
  l_h[10] = (unsigned char)(i_height & 0xFF);
  l_h[11] = (unsigned char)(i_height >> 8);
  for (int l_i = 0; l_i < 4; ++l_i) l_h[12 + l_i] = (unsigned char)(i_number >> (8 * l_i));
  std::vector<Segment> l_segments;
  Segment l_head;
  l_head.m_data = l_header;
  l_head.m_length = l_header->size();
  l_segments.push_back(l_head);
  // The kept count is capped at the buffer's size, and a null buffer gives a frame with a header
  // only.
  const size_t l_kept =
      i_pixels ? (i_pixelsKept < i_pixels->size() ? i_pixelsKept : i_pixels->size()) : 0;
  if (l_kept > 0) {
    Segment l_body;
    l_body.m_data = i_pixels;
    l_body.m_length = l_kept;
    l_segments.push_back(l_body);
  }
  return l_segments;
}

void StreamQueue::push(const Segment& i_segment) {
  if (i_segment.m_length > 0) m_segments.push_back(i_segment);
}

void StreamQueue::clear() { m_segments.clear(); }

size_t StreamQueue::take(unsigned char* o_bytes, size_t i_room) {
  size_t l_done = 0;
  while (l_done < i_room && !m_segments.empty()) {
    Segment& l_front = m_segments.front();
    // A segment larger than the room left is split: 5016 bytes read with room for 16 leave offset
    // 16 and length 5000 for the next call.
    const size_t l_n = (l_front.m_length < i_room - l_done) ? l_front.m_length : i_room - l_done;
    memcpy(o_bytes + l_done, l_front.m_data->data() + l_front.m_offset, l_n);
    l_done += l_n;
    l_front.m_offset += l_n;
    l_front.m_length -= l_n;
    if (l_front.m_length == 0) {
      // The flag is read before the pop, which destroys the segment that l_front refers to.
      const bool l_ends = l_front.m_endsTransfer;
      m_segments.pop_front();
      if (l_ends) break;
    }
  }
  return l_done;
}

void StreamQueue::fillBulk(StreamRequest& io_request) {
  io_request.m_length = (int)take(io_request.m_buffer, (size_t)io_request.m_size);
  io_request.m_status = BDS_USB_OK;
}

void StreamQueue::fillIso(StreamRequest& io_request, uint64_t i_mask) {
  // Needs at least one packet. Packets sit at fixed offsets, so a short one leaves a gap in the
  // buffer and the host must go by m_packetLengths.
  const int l_packetSize = io_request.m_size / io_request.m_packets;
  io_request.m_length = 0;
  for (int l_k = 0; l_k < io_request.m_packets; ++l_k) {
    // The test for 64 comes first because shifting a 64-bit value that far is undefined. An
    // unserved packet takes no bytes; they go to the next served one.
    const bool l_served = l_k >= 64 || ((i_mask >> l_k) & 1u);
    const size_t l_n =
        l_served ? take(io_request.m_buffer + (size_t)l_k * l_packetSize, (size_t)l_packetSize) : 0;
    io_request.m_packetLengths[l_k] = (int)l_n;
    io_request.m_length += (int)l_n;
  }
  io_request.m_status = BDS_USB_OK;
}

}  // namespace dravik_emulator
