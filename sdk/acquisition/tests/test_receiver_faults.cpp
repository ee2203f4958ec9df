// Truncated frames, discharge bursts, allocation failures and corrupted streams.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "BDS_ImageCounters.h"
#include "BDS_ReturnCodes.h"
#include "rx_testkit.h"

using rxtest::Frame;

namespace {

const uint16_t kW = 20, kH = 10;

void expectBalancedBuffers() {
  BDS_ImageCounters l_counters;
  BDS_imageGetCounters(&l_counters);
  EXPECT_EQ(l_counters.m_allocated, l_counters.m_released);
}

std::vector<unsigned char> frameBytes(uint32_t i_number, size_t i_cut = 0) {
  std::vector<unsigned char> l_bytes;
  rxtest::appendFrame(l_bytes, rxtest::makeFrame(kW, kH, i_number), i_cut);
  return l_bytes;
}

TEST(ReceiverFaults, TruncatedFrameIsDroppedNotHandedOver) {
  // Frame 1 lacks its last bytes, so its pixels run into frame 2's pattern and header. Some cuts
  // leave FF 00 right after the announced size, others not (an oversync); frame 1 never comes
  // out, frame 2's pattern is gone, and reception is back in step from frame 3.
  for (size_t l_cut : {1u, 2u, 4u, 5u, 8u, 12u, 15u, 16u, 17u, 60u}) {
    SCOPED_TRACE(l_cut);
    BDS_imageResetCounters();
    {
      rxtest::Receiver l_rx;
      std::vector<unsigned char> l_first = frameBytes(1, l_cut);
      const std::vector<unsigned char> l_second = frameBytes(2);
      l_first.insert(l_first.end(), l_second.begin(), l_second.end());
      l_rx.feed(l_first.data(), l_first.size());
      for (uint32_t l_number = 3; l_number <= 5; ++l_number) {
        const std::vector<unsigned char> l_next = frameBytes(l_number);
        l_rx.feed(l_next.data(), l_next.size());
      }
      ASSERT_EQ(2u, l_rx.m_frames.size());
      EXPECT_EQ(3u, l_rx.m_frames[0].m_number);
      EXPECT_TRUE(l_rx.m_frames[0].m_pixels == rxtest::makeFrame(kW, kH, 3).m_pixels);
      EXPECT_EQ(4u, l_rx.m_frames[1].m_number);
      // Frame 1 out of step, frame 2 missing from the numbering.
      EXPECT_EQ(2u, l_rx.m_parser.m_rxLostFrames.load());
    }
    expectBalancedBuffers();
  }
}

TEST(ReceiverFaults, WrongBytesAfterFullPixelsDropTheFrame) {
  // Pixels of the announced size followed by 00 FF: the frame is dropped, whether its pixel slice
  // began within a chunk's first 8 bytes (rescanned) or later (rest of the chunk dropped).
  for (size_t l_lead : {0u, 5u, 8u, 9u, 16u}) {
    SCOPED_TRACE(l_lead);
    rxtest::Receiver l_rx;
    std::vector<unsigned char> l_stream = frameBytes(1);
    l_stream.push_back(0x00);
    l_stream.push_back(0xFF);
    for (uint32_t l_number = 2; l_number <= 3; ++l_number) {
      const std::vector<unsigned char> l_frame = frameBytes(l_number);
      l_stream.insert(l_stream.end(), l_frame.begin(), l_frame.end());
    }
    l_rx.feedCut(l_stream, {16 - l_lead});  // the pixels begin l_lead bytes into the 2nd chunk
    const std::vector<unsigned char> l_next = frameBytes(4);
    l_rx.feed(l_next.data(), l_next.size());
    for (const Frame& l_frame : l_rx.m_frames) EXPECT_NE(1u, l_frame.m_number);
    EXPECT_GE(l_rx.m_parser.m_rxLostFrames.load(), 1u);
    // Rescanned, frames 2 and 3 are found again; dropped, they went with the chunk.
    const uint32_t l_last = l_lead <= 8 ? 3u : 0u;
    EXPECT_EQ(l_last, l_rx.m_frames.empty() ? 0u : l_rx.m_frames.back().m_number);
  }
}

TEST(ReceiverFaults, EleventhShortChunkIsADischarge) {
  // s: a chunk of 31 bytes, L: one of 32, which ends a run of short chunks.
  const struct {
    std::string m_chunks;
    int m_expectedResets;
  } l_bursts[] = {
      {std::string(10, 's') + "L" + std::string(10, 's'), 0},
      {std::string(11, 's'), 1},
      {std::string(21, 's'), 1},  // the count starts again after a reset
      {std::string(22, 's'), 2},
  };
  for (const auto& l_burst : l_bursts) {
    SCOPED_TRACE(l_burst.m_chunks);
    rxtest::resetModeCalls();
    rxtest::Receiver l_rx;
    const std::vector<unsigned char> l_noise(32, 0x11);
    for (char l_chunk : l_burst.m_chunks) l_rx.feed(l_noise.data(), l_chunk == 'L' ? 32 : 31);
    EXPECT_EQ(l_burst.m_expectedResets, rxtest::modeCalls());
  }
}

TEST(ReceiverFaults, DischargeChunkIsNotParsedAndReceptionRecovers) {
  BDS_imageResetCounters();
  rxtest::resetModeCalls();
  {
    rxtest::Receiver l_rx;
    l_rx.m_device.m_handle = 3;
    l_rx.m_device.m_deviceMode = 2;
    const std::vector<unsigned char> l_first = frameBytes(1);
    l_rx.feed(l_first.data(), l_first.size());
    // Ten short chunks parsed: frame 1 closed by the pattern, frame 2 begun.
    std::vector<unsigned char> l_second = frameBytes(2);
    for (size_t l_at = 0; l_at < 10 * 20; l_at += 20) l_rx.feed(l_second.data() + l_at, 20);
    ASSERT_EQ(1u, l_rx.m_frames.size());
    EXPECT_EQ(RX_STATE_PIXELS, l_rx.m_parser.m_rxState);
    // The eleventh holds frame 2's last pixels and frame 3's pattern: not looked at.
    std::vector<unsigned char> l_eleventh(l_second.begin() + 200, l_second.end());
    rxtest::appendPattern(l_eleventh);
    ASSERT_LT(l_eleventh.size(), 32u);
    l_rx.feed(l_eleventh.data(), l_eleventh.size());
    EXPECT_EQ(1, rxtest::modeCalls());
    EXPECT_EQ(3, rxtest::lastModeHandle());
    EXPECT_EQ(2, rxtest::lastMode());
    EXPECT_EQ(RX_STATE_SYNC, l_rx.m_parser.m_rxState);
    EXPECT_EQ(0u, l_rx.m_parser.m_rxSize);
    EXPECT_EQ(0u, l_rx.m_parser.m_rxShortChunks);
    // A fresh stream after the reset: its first pattern closes no frame, the next ones do.
    std::vector<unsigned char> l_after;
    for (uint32_t l_number = 1; l_number <= 3; ++l_number) {
      const std::vector<unsigned char> l_frame = frameBytes(l_number);
      l_after.insert(l_after.end(), l_frame.begin(), l_frame.end());
    }
    l_rx.feed(l_after.data(), l_after.size());
    ASSERT_EQ(3u, l_rx.m_frames.size());
    EXPECT_EQ(1u, l_rx.m_frames[1].m_number);
    EXPECT_EQ(2u, l_rx.m_frames[2].m_number);
    EXPECT_EQ(0u, l_rx.m_parser.m_rxLostFrames.load());
  }
  expectBalancedBuffers();  // frame 2's buffer, kept across the reset, is released
}

int g_i_allocationsBeforeFailure = 0;
void* failingAllocator(size_t i_size) {
  return g_i_allocationsBeforeFailure-- > 0 ? malloc(i_size) : nullptr;
}

TEST(ReceiverFaults, AllocationFailuresBecomePendingErrors) {
  BDS_imageResetCounters();
  {
    g_i_allocationsBeforeFailure = 0;  // the pseudo-image fails
    BDS_imageSetAllocatorHook(failingAllocator);
    rxtest::Receiver l_rx;
    BDS_imageSetAllocatorHook(nullptr);
    EXPECT_EQ(IE_MEMORY_ERROR_10, l_rx.m_pendingError.load());
  }
  {
    rxtest::Receiver l_rx;
    std::vector<unsigned char> l_stream;
    for (uint32_t l_number = 1; l_number <= 4; ++l_number) {
      const std::vector<unsigned char> l_frame = frameBytes(l_number);
      l_stream.insert(l_stream.end(), l_frame.begin(), l_frame.end());
    }
    rxtest::appendPattern(l_stream);
    g_i_allocationsBeforeFailure = 1;  // frame 1 gets its buffer, frame 2 not
    BDS_imageSetAllocatorHook(failingAllocator);
    const size_t l_frameSize = 16 + kW * kH;
    l_rx.feed(l_stream.data(), 2 * l_frameSize);
    BDS_imageSetAllocatorHook(nullptr);
    l_rx.feed(l_stream.data() + 2 * l_frameSize, l_stream.size() - 2 * l_frameSize);
    EXPECT_EQ(IE_MEMORY_ERROR_11, l_rx.m_pendingError.load());
    ASSERT_EQ(3u, l_rx.m_frames.size());
    EXPECT_EQ(1u, l_rx.m_frames[0].m_number);
    EXPECT_EQ(3u, l_rx.m_frames[1].m_number);
  }
  BDS_ImageCounters l_counters;
  BDS_imageGetCounters(&l_counters);
  EXPECT_EQ(2u, l_counters.m_failed);
  EXPECT_EQ(l_counters.m_allocated, l_counters.m_released);
}

TEST(ReceiverFaults, CorruptedStreamsNeverLeakNorOverflow) {
  // Random bytes and bit flips in a valid stream, cut at random: whatever comes out has a sane
  // size, and every buffer is returned once parser and FIFO are closed.
  std::mt19937 l_random(4242);
  BDS_imageResetCounters();
  for (int l_run = 0; l_run < 300; ++l_run) {
    std::vector<unsigned char> l_stream;
    for (uint32_t l_number = 1; l_number <= 12; ++l_number) {
      const uint16_t l_width = (uint16_t)(1 + l_random() % 40);
      const uint16_t l_height = (uint16_t)(1 + l_random() % 40);
      rxtest::appendFrame(l_stream, rxtest::makeFrame(l_width, l_height, l_number));
    }
    const int l_flips = (int)(l_random() % 30);
    for (int l_i = 0; l_i < l_flips; ++l_i) {
      unsigned char& l_byte = l_stream[l_random() % l_stream.size()];
      l_byte = (l_random() % 2) ? (unsigned char)(l_byte ^ (1u << (l_random() % 8)))
                                : (unsigned char)l_random();
    }
    rxtest::Receiver l_rx;
    l_rx.m_drainEveryChunk = (l_run % 2) == 0;  // odd runs let the FIFO overrun
    for (size_t l_at = 0; l_at < l_stream.size();) {
      const size_t l_length = std::min<size_t>(l_stream.size() - l_at, 1 + l_random() % 200);
      l_rx.feed(l_stream.data() + l_at, l_length);
      l_at += l_length;
    }
    l_rx.drain();
    for (const Frame& l_frame : l_rx.m_frames) {
      EXPECT_GT(l_frame.m_width, 0);
      EXPECT_GT(l_frame.m_height, 0);
      EXPECT_LE((uint64_t)l_frame.m_width * l_frame.m_height, RX_MAX_FRAME_PIXELS);
    }
  }
  expectBalancedBuffers();
}

}  // namespace
