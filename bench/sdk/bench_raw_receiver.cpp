// The raw-stream receiver fed chunks of full-size frames (64 KiB bulk transfers; 3 KiB as an
// isochronous micro-frame would bring), the FIFO drained as the extraction thread would. One
// iteration is one frame of a stream of four (so the ratio to the frame-copy yardstick is per
// frame). Bytes processed = stream bytes.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "BDS_ImageCounters.h"
#include "BDS_ImagePool.h"
#include "bench_ratios.h"
#include "rx_testkit.h"

namespace {

void receiveFullFrames(benchmark::State& io_state) {
  const uint16_t l_width = (uint16_t)io_state.range(0);
  const uint16_t l_height = (uint16_t)io_state.range(1);
  const size_t l_chunk = (size_t)io_state.range(2);
  std::vector<unsigned char> l_stream;
  std::vector<size_t> l_starts;
  for (uint32_t l_number = 1; l_number <= 4; ++l_number) {
    l_starts.push_back(l_stream.size());
    rxtest::appendFrame(l_stream, rxtest::makeFrame(l_width, l_height, l_number));
  }
  l_starts.push_back(l_stream.size());
  // Frame buffers are kept for reuse, as while a device is open.
  BDS_imagePoolHold(0, true);
  rxtest::Receiver l_rx;
  l_rx.m_drainEveryChunk = false;
  BDS_Image l_image{};
  size_t l_frame = 0;
  for (auto _ : io_state) {
    const size_t l_end = l_starts[l_frame % 4 + 1];
    for (size_t l_at = l_starts[l_frame % 4]; l_at < l_end; l_at += l_chunk) {
      const size_t l_length = std::min(l_chunk, l_end - l_at);
      BDS_receiveRawData(&l_rx.m_parser, &l_rx.m_device, l_stream.data() + l_at, (int)l_length);
      // The extraction thread runs when the FIFO's event tells it a frame is there.
      while (l_rx.m_fifo.m_fifoCount.load() > 0 && BDS_fifoExtract(&l_rx.m_fifo, &l_image) == 0)
        BDS_imageRelease(l_image.m_imageData);
    }
    ++l_frame;
  }
  io_state.SetBytesProcessed((int64_t)io_state.iterations() * (int64_t)(l_stream.size() / 4));
  io_state.counters["lost"] = l_rx.m_parser.m_rxLostFrames.load();
  BDS_imagePoolHold(0, false);
}

}  // namespace

// Area 1's raw frame and the largest frame the scanner delivers.
BENCHMARK(receiveFullFrames)
    ->Args({2000, 3000, 65536})
    ->Args({2500, 3500, 65536})
    ->Args({2500, 3500, 3072})
    ->Unit(benchmark::kMillisecond);
int main(int argc, char** argv) { return bench_support::runWithRatios(argc, argv); }
