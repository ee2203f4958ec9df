// Framing: the same stream, however it is cut into chunks, gives the same frames and counters.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "BDS_ImageCounters.h"
#include "rx_testkit.h"

using rxtest::Frame;

namespace {

// What must not depend on the chunking: the numbers handed over, in order, and three parser
// counters.
struct Outcome {
  std::vector<uint32_t> m_numbers;
  uint32_t m_syncFrames;
  uint32_t m_lostFrames;
  uint32_t m_frameBytes;
};

struct FramingCase {
  std::string m_name;
  std::vector<unsigned char> m_stream;
  std::vector<Frame> m_sent;  // frames whose content a hand-over must match
  Outcome m_expected;
};

const uint16_t kW = 7, kH = 5;  // 35 pixels: every split point stays cheap
// The 8 is the header; pattern bytes do not enter the frame byte counter.
const uint32_t kFrameBytes = kW * kH + 8;

// The prefix becomes the start of the stream and the frames follow it. No closing pattern is
// added, so the last number given is in m_sent but not among the expected ones.
FramingCase framesCase(std::string i_name, std::vector<unsigned char> i_prefix,
                       std::vector<uint32_t> i_numbers, Outcome i_expected) {
  FramingCase l_case{std::move(i_name), std::move(i_prefix), {}, std::move(i_expected)};
  for (uint32_t l_number : i_numbers) {
    l_case.m_sent.push_back(rxtest::makeFrame(kW, kH, l_number));
    rxtest::appendFrame(l_case.m_stream, l_case.m_sent.back());
  }
  return l_case;
}

std::vector<unsigned char> refusedHeader(uint16_t i_width, uint16_t i_height) {
  std::vector<unsigned char> l_bytes;
  rxtest::appendPattern(l_bytes);
  rxtest::appendHeader(l_bytes, i_width, i_height, 77);
  return l_bytes;
}

// In the clean start, four patterns are in step: the first adds 8 bytes for no frame, the next
// three add 43 each, 137 in all. From 1 to 200 the gap is 198, which is too large to count as
// loss. After a refused header, the pattern of frame 1 is ignored, which leaves three of four in
// step.
std::vector<FramingCase> framingCases() {
  // Seven bytes without a pattern: the first match comes at 15 scanned bytes instead of 8, so it
  // counts as one loss and adds no frame bytes.
  const std::vector<unsigned char> l_midFrame = {0x10, 0x20, 0x30, 0x00, 0x41, 0xFF, 0x7E};
  return {
      // The first pattern carries no frame; the last frame waits for its closing pattern.
      framesCase("clean start", {}, {1, 2, 3, 4}, {{1, 2, 3}, 4, 0, 8 + 3 * kFrameBytes}),
      framesCase("gap of two", {}, {1, 2, 5, 6}, {{1, 2, 5}, 4, 2, 8 + 3 * kFrameBytes}),
      framesCase("gap too large", {}, {1, 200, 201}, {{1, 200}, 3, 0, 8 + 2 * kFrameBytes}),
      framesCase("backward step", {}, {1, 2, 1, 2}, {{1, 2, 1}, 4, 0, 8 + 3 * kFrameBytes}),
      framesCase("start in mid-frame", l_midFrame, {1, 2, 3}, {{1, 2}, 2, 1, 2 * kFrameBytes}),
      framesCase("pattern after a false start", {0xFF, 0x00, 0xFF, 0x00, 0xFF}, {1, 2},
                 {{1}, 1, 1, kFrameBytes}),
      // A refused header is one loss; its closing pattern is neither a frame nor a second loss.
      framesCase("empty header", refusedHeader(0, 0), {1, 2, 3},
                 {{1, 2}, 3, 1, 8 + 2 * kFrameBytes}),
      framesCase("no rows", refusedHeader(5, 0), {1, 2, 3}, {{1, 2}, 3, 1, 8 + 2 * kFrameBytes}),
      framesCase("no columns", refusedHeader(0, 9), {1, 2, 3}, {{1, 2}, 3, 1, 8 + 2 * kFrameBytes}),
      framesCase("larger than any frame", refusedHeader(4000, 3000), {1, 2, 3},
                 {{1, 2}, 3, 1, 8 + 2 * kFrameBytes}),
  };
}

// Each run gets a fresh receiver, so its counters and frame number start over. Frames are drained
// after every chunk, which leaves m_frames complete when feedCut returns.
Outcome run(const FramingCase& i_case, const std::vector<size_t>& i_cuts) {
  rxtest::Receiver l_rx;
  l_rx.feedCut(i_case.m_stream, i_cuts);
  Outcome l_outcome{{},
                    l_rx.m_parser.m_rxSyncFrames.load(),
                    l_rx.m_parser.m_rxLostFrames.load(),
                    l_rx.m_parser.m_rxFrameBytes.load()};
  for (const Frame& l_frame : l_rx.m_frames) {
    l_outcome.m_numbers.push_back(l_frame.m_number);
    bool l_matches = false;
    // Searches all sent frames because a number can occur twice, as in the backward step.
    for (const Frame& l_sent : i_case.m_sent)
      l_matches |= l_sent.m_number == l_frame.m_number && l_sent.m_pixels == l_frame.m_pixels &&
                   l_sent.m_width == l_frame.m_width && l_sent.m_height == l_frame.m_height;
    // A fatal ASSERT cannot be used here, since it needs a function that returns void.
    EXPECT_TRUE(l_matches) << "frame " << l_frame.m_number << " handed over with wrong content";
  }
  return l_outcome;
}

// A failure is reported at these lines, so i_how and the caller's SCOPED_TRACE are what identify
// the cut and the case.
void expectOutcome(const Outcome& i_expected, const Outcome& i_actual, const std::string& i_how) {
  EXPECT_EQ(i_expected.m_numbers, i_actual.m_numbers) << i_how;
  EXPECT_EQ(i_expected.m_syncFrames, i_actual.m_syncFrames) << i_how;
  EXPECT_EQ(i_expected.m_lostFrames, i_actual.m_lostFrames) << i_how;
  EXPECT_EQ(i_expected.m_frameBytes, i_actual.m_frameBytes) << i_how;
}

TEST(ReceiverFraming, SameFramesWhateverTheChunking) {
  // The fixed seed gives the same cuts on every run, so a failure can be repeated.
  std::mt19937 l_random(20261219);
  for (const FramingCase& l_case : framingCases()) {
    SCOPED_TRACE(l_case.m_name);
    expectOutcome(l_case.m_expected, run(l_case, {}), "one chunk");
    // Every split point is tried, including those inside a pattern or header and those that leave
    // no byte or one byte after the pixels, where the receiver cannot look ahead.
    for (size_t l_cut = 1; l_cut < l_case.m_stream.size(); ++l_cut)
      expectOutcome(l_case.m_expected, run(l_case, {l_cut}), "cut at " + std::to_string(l_cut));
    // Chunks of 32 bytes or more, so that no run of them looks like a discharge.
    for (int l_run = 0; l_run < 50; ++l_run) {
      std::vector<size_t> l_cuts;
      for (size_t l_at = 0; l_at < l_case.m_stream.size();) {
        // Steps of 32 to 71 bytes. The last offset may pass the end, which feedCut ignores; only
        // the final piece can then be shorter than 32.
        l_at += 32 + l_random() % 40;
        l_cuts.push_back(l_at);
      }
      expectOutcome(l_case.m_expected, run(l_case, l_cuts), "random run " + std::to_string(l_run));
    }
  }
}

TEST(ReceiverFraming, FirstFrameOfAStreamIsNumberedFromZero) {
  // The frame count starts at 0 with every open, so a first frame numbered 10 means 9 lost.
  rxtest::Receiver l_rx;
  std::vector<unsigned char> l_stream;
  for (uint32_t l_number : {10u, 13u, 14u})
    rxtest::appendFrame(l_stream, rxtest::makeFrame(kW, kH, l_number));
  l_rx.feed(l_stream.data(), l_stream.size());
  // From 10 to 13 two more are missing, and 14 follows directly. Gaps are counted when a header is
  // read, so frame 14 needs no closing pattern.
  EXPECT_EQ(9u + 2u, l_rx.m_parser.m_rxLostFrames.load());
}

TEST(ReceiverFraming, ChunkCountersFollowTheChunks) {
  rxtest::Receiver l_rx;
  // The minimum starts at the largest value, so that the first chunk replaces it.
  EXPECT_EQ(0xFFFFFFFFu, l_rx.m_parser.m_rxMinChunk.load());
  const std::vector<unsigned char> l_bytes(100, 0x11);
  // The lengths add up to 243, and the extremes are neither first nor last. All are at least 32,
  // so none counts as short.
  for (size_t l_length : {40u, 100u, 33u, 70u}) l_rx.feed(l_bytes.data(), l_length);
  EXPECT_EQ(243u, l_rx.m_parser.m_rxBytes.load());
  EXPECT_EQ(4u, l_rx.m_parser.m_rxChunks.load());
  EXPECT_EQ(33u, l_rx.m_parser.m_rxMinChunk.load());
  EXPECT_EQ(100u, l_rx.m_parser.m_rxMaxChunk.load());
}

TEST(ReceiverFraming, FullSizeFrameAndAllBuffersReturned) {
  // Reset before the receiver exists and read after its scope ends, so that buffers taken at
  // construction and returned at destruction are both counted.
  BDS_imageResetCounters();
  {
    rxtest::Receiver l_rx;
    std::vector<unsigned char> l_stream;
    const Frame l_big = rxtest::makeFrame(2500, 3500, 1);  // exactly the largest frame
    rxtest::appendFrame(l_stream, l_big);
    rxtest::appendFrame(l_stream, rxtest::makeFrame(2500, 3500, 2));
    // Without this pattern frame 2 would stay in the parser and only one frame would come out.
    rxtest::appendPattern(l_stream);
    // 8750016 is 16 bytes of pattern and header plus 8750000 pixels, so that chunk ends exactly
    // with frame 1. The next one holds a single byte of the following pattern.
    l_rx.feedCut(l_stream, {65536, 131072, 4000000, 8750016, 8750017});
    ASSERT_EQ(2u, l_rx.m_frames.size());
    EXPECT_TRUE(l_rx.m_frames[0].m_pixels == l_big.m_pixels);
  }
  BDS_ImageCounters l_counters;
  BDS_imageGetCounters(&l_counters);
  EXPECT_EQ(l_counters.m_allocated, l_counters.m_released);
  EXPECT_EQ(0u, l_counters.m_failed);
}

}  // namespace
