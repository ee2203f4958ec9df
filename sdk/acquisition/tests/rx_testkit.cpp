/*
 * Generates raw streams with known content and wraps one parser and FIFO so that tests can feed
 * chunks and collect the frames that come out. The append functions build up a byte vector, feed
 * or feedCut pushes it through BDS_receiveRawData, and drain moves finished frames from the FIFO
 * into m_frames. Mode calls made by the receiver land in counters shared by all Receiver objects,
 * so a test resets them before counting.
 */
#include "rx_testkit.h"

#include "BDS_ImageCounters.h"

namespace rxtest {
namespace {
std::atomic<int> g_i_modeCalls{0};
std::atomic<int> g_i_lastModeHandle{-1};
std::atomic<int> g_i_lastMode{-1};

int countModeCall(int i_handle, int i_mode) {
  g_i_lastModeHandle.store(i_handle);
  g_i_lastMode.store(i_mode);
  // Raised last, so whoever sees the new count also finds the handle and mode of that call.
  g_i_modeCalls.fetch_add(1);
  return 0;
}
}  // namespace

Frame makeFrame(uint16_t i_width, uint16_t i_height, uint32_t i_number) {
  Frame l_frame{i_width, i_height, i_number, {}};
  l_frame.m_pixels.resize((size_t)i_width * i_height);
  // Seeded by the number alone, so a test can rebuild the expected pixels with a second call.
  uint32_t l_state = i_number * 2654435761u + 12345u;
  for (unsigned char& l_pixel : l_frame.m_pixels) {
    l_state = l_state * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, hence the shift.
    l_pixel = (unsigned char)(1 + (l_state >> 16) % 254);
  }
  return l_frame;
}

void appendPattern(std::vector<unsigned char>& io_stream) {
  for (int l_i = 0; l_i < 4; ++l_i) {
    io_stream.push_back(0xFF);
    io_stream.push_back(0x00);
  }
}

void appendHeader(std::vector<unsigned char>& io_stream, uint16_t i_width, uint16_t i_height,
                  uint32_t i_number) {
  const unsigned char l_header[8] = {
      (unsigned char)i_width,          (unsigned char)(i_width >> 8),
      (unsigned char)i_height,         (unsigned char)(i_height >> 8),
      (unsigned char)i_number,         (unsigned char)(i_number >> 8),
      (unsigned char)(i_number >> 16), (unsigned char)(i_number >> 24)};
  io_stream.insert(io_stream.end(), l_header, l_header + 8);
}

void appendFrame(std::vector<unsigned char>& io_stream, const Frame& i_frame, size_t i_cut) {
  appendPattern(io_stream);
  appendHeader(io_stream, i_frame.m_width, i_frame.m_height, i_frame.m_number);
  // A cut as long as the frame or longer keeps no pixels instead of wrapping below zero; the
  // header still announces the full size.
  const size_t l_kept = i_cut < i_frame.m_pixels.size() ? i_frame.m_pixels.size() - i_cut : 0;
  io_stream.insert(io_stream.end(), i_frame.m_pixels.begin(), i_frame.m_pixels.begin() + l_kept);
}

int modeCalls() { return g_i_modeCalls.load(); }
int lastModeHandle() { return g_i_lastModeHandle.load(); }
int lastMode() { return g_i_lastMode.load(); }
void resetModeCalls() { g_i_modeCalls.store(0); }

Receiver::Receiver() {
  // Buffers may be allocated here, so an allocator hook has to be set before the object is
  // constructed.
  BDS_initializeReceiveRawData(&m_parser, &m_fifo, &m_pendingError);
  m_device.m_handle = 0;
  m_device.m_deviceMode = 1;
  m_device.m_pendingError = &m_pendingError;
  m_device.m_setDeviceMode = countModeCall;
  m_device.m_fifo = &m_fifo;
}

Receiver::~Receiver() { close(); }

void Receiver::feed(const unsigned char* i_data, size_t i_length) {
  BDS_receiveRawData(&m_parser, &m_device, i_data, (int)i_length);
  if (m_drainEveryChunk) drain();
}

void Receiver::feedCut(const std::vector<unsigned char>& i_stream,
                       const std::vector<size_t>& i_cuts) {
  size_t l_from = 0;
  for (size_t l_cut : i_cuts) {
    // Offsets that are zero, repeated or past the end are skipped, so no empty chunk is fed.
    if (l_cut > l_from && l_cut < i_stream.size()) {
      feed(i_stream.data() + l_from, l_cut - l_from);
      l_from = l_cut;
    }
  }
  if (l_from < i_stream.size()) feed(i_stream.data() + l_from, i_stream.size() - l_from);
}

void Receiver::drain() {
  BDS_Image l_image{};
  while (BDS_fifoExtract(&m_fifo, &l_image) == 0) {
    Frame l_frame{(uint16_t)l_image.m_width, (uint16_t)l_image.m_height, l_image.m_imageNumber, {}};
    l_frame.m_pixels.assign(l_image.m_imageData,
                            l_image.m_imageData + (size_t)l_image.m_width * l_image.m_height);
    // The pixels have been copied above, so the buffer can go back.
    BDS_imageRelease(l_image.m_imageData);
    m_frames.push_back(std::move(l_frame));
  }
}

void Receiver::close() {
  // Makes a second call harmless, as when the destructor follows an explicit close.
  if (!m_open) return;
  m_open = false;
  BDS_terminateReceiveRawData(&m_parser);
  BDS_fifoTerminate(&m_fifo);
}

}  // namespace rxtest
