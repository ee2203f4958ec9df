// The row-gain filter on a raw direct frame of the scanner's size (2000 x 3000), in place.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "BDS_Extraction.h"

namespace {
// Times BDS_RowGainFilter on one synthetic frame built before the loop, where rows differ in
// brightness in a cycle of seven and noise lies on top.
void rowGainFilter(benchmark::State& io_state) {
  const uint32_t l_width = 2000, l_height = 3000;
  std::vector<unsigned char> l_frame(static_cast<size_t>(l_width) * l_height);
  std::mt19937 l_random(3);
  // Pixels run from 120 to 120 + 18 + 39 = 177, so no sum wraps in its byte.
  for (uint32_t y = 0; y < l_height; y++)
    for (uint32_t x = 0; x < l_width; x++)
      l_frame[static_cast<size_t>(y) * l_width + x] =
          static_cast<unsigned char>(120 + (y % 7) * 3 + l_random() % 40);
  std::vector<unsigned char> l_work(l_frame.size());
  for (auto _ : io_state) {
    // The filter overwrites its input; without this timed copy, later passes would filter filtered
    // rows.
    l_work = l_frame;
    BDS_Image l_image{};
    l_image.m_width = l_width;
    l_image.m_height = l_height;
    l_image.m_imageData = l_work.data();
    BDS_RowGainFilter(&l_image, &l_image);
    benchmark::DoNotOptimize(l_work.data());
  }
}
BENCHMARK(rowGainFilter)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
