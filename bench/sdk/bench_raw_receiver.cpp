// The raw-stream receiver fed chunks of full-size frames (64 KiB bulk transfers; 3 KiB as an
// isochronous micro-frame would bring), the FIFO drained as the extraction thread would.
// Bytes processed = stream bytes.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "BDS_ImageCounters.h"
#include "rx_testkit.h"

namespace {

void receiveFullFrames(benchmark::State& io_state) {
  const uint16_t l_width = (uint16_t)io_state.range(0);
  const uint16_t l_height = (uint16_t)io_state.range(1);
  const size_t l_chunk = (size_t)io_state.range(2);
  std::vector<unsigned char> l_stream;
  for (uint32_t l_number = 1; l_number <= 4; ++l_number)
    rxtest::appendFrame(l_stream, rxtest::makeFrame(l_width, l_height, l_number));
  rxtest::Receiver l_rx;
  l_rx.m_drainEveryChunk = false;
  BDS_Image l_image{};
  for (auto _ : io_state) {
    for (size_t l_at = 0; l_at < l_stream.size(); l_at += l_chunk) {
      const size_t l_length = std::min(l_chunk, l_stream.size() - l_at);
      BDS_receiveRawData(&l_rx.m_parser, &l_rx.m_device, l_stream.data() + l_at, (int)l_length);
      // The extraction thread runs when the FIFO's event tells it a frame is there.
      while (l_rx.m_fifo.m_fifoCount.load() > 0 && BDS_fifoExtract(&l_rx.m_fifo, &l_image) == 0)
        BDS_imageRelease(l_image.m_imageData);
    }
  }
  io_state.SetBytesProcessed((int64_t)io_state.iterations() * (int64_t)l_stream.size());
  io_state.counters["lost"] = l_rx.m_parser.m_rxLostFrames.load();
}

}  // namespace

// Area 1's raw frame and the largest frame the scanner delivers.
BENCHMARK(receiveFullFrames)
    ->Args({2000, 3000, 65536})
    ->Args({2500, 3500, 65536})
    ->Args({2500, 3500, 3072})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
