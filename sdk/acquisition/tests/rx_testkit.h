// Builds raw image streams and runs the receiver over them, for the tests, the fuzz target and
// the benchmark.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <vector>

#include "BDS_SDKAcquisition.h"

namespace rxtest {

struct Frame {
  uint16_t m_width;
  uint16_t m_height;
  uint32_t m_number;
  std::vector<unsigned char> m_pixels;
};

// Pixels 0x01..0xFE (never FF, so no pattern hides in them), different for every number.
Frame makeFrame(uint16_t i_width, uint16_t i_height, uint32_t i_number);
void appendPattern(std::vector<unsigned char>& io_stream);
void appendHeader(std::vector<unsigned char>& io_stream, uint16_t i_width, uint16_t i_height,
                  uint32_t i_number);
// Pattern, header and the pixels but the last i_cut bytes.
void appendFrame(std::vector<unsigned char>& io_stream, const Frame& i_frame, size_t i_cut = 0);

// Mode resets asked by the receiver since the last resetModeCalls(), and the handle and mode
// of the last one.
int modeCalls();
int lastModeHandle();
int lastMode();
void resetModeCalls();

// One device's parser and FIFO, as an open would set them up; the FIFO is drained after every
// chunk into m_frames.
class Receiver {
 public:
  Receiver();
  ~Receiver();
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;

  void feed(const unsigned char* i_data, size_t i_length);
  // Cuts i_stream at the given offsets (ascending) and feeds the pieces.
  void feedCut(const std::vector<unsigned char>& i_stream, const std::vector<size_t>& i_cuts);
  void drain();
  // Terminates parser and FIFO, as a close does; the destructor does it otherwise.
  void close();

  BDS_RxParser m_parser{};
  BDS_FifoData m_fifo{};
  std::atomic<int> m_pendingError{0};
  BDS_RxDevice m_device{};
  std::vector<Frame> m_frames;
  bool m_drainEveryChunk = true;

 private:
  bool m_open = true;
};

}  // namespace rxtest
