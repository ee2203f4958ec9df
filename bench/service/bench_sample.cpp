// The sample step of one GetSample: the background LUT over a single-finger crop or a full slap,
// and the finger image record of the result.
#include "FingerImageRecord.h"
#include "SampleLut.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Light background with four ridge-textured finger regions across the image.
std::vector<unsigned char> slap(int i_width, int i_height) {
  // The fixed seed gives the same noise in each run, so timings compare like with like.
  std::mt19937 l_rng(7);
  std::uniform_int_distribution<int> l_noise(-2, 2);
  std::vector<unsigned char> l_img(size_t(i_width) * size_t(i_height));
  for (int l_y = 0; l_y < i_height; ++l_y) {
    for (int l_x = 0; l_x < i_width; ++l_x) {
      // Splits the width into four equal columns, numbered 0 to 3. At width 1600, x = 550 gives
      // 2200 / 1600 = 1.
      const int l_finger = l_x * 4 / i_width;
      // The middle of that column: for column 1 at width 1600, 3 * 1600 / 8 = 600.
      const int l_cx = (2 * l_finger + 1) * i_width / 8;
      // A finger reaches less than a twentieth of the width to either side of its centre, and
      // spans the middle three fifths of the height. At 1600 x 1500, x = 550 is inside (50 < 80)
      // for rows 301 to 1199.
      const bool l_inside = std::abs(l_x - l_cx) < i_width / 20 && l_y > i_height / 5 &&
                            l_y < i_height * 4 / 5;
      // Diagonal stripes four pixels wide alternate between 40 and 200; the background stays
      // within 230 to 234, brighter than any ridge pixel.
      l_img[size_t(l_y) * size_t(i_width) + size_t(l_x)] =
          (unsigned char)(l_inside ? (((l_x + l_y) / 4) % 2 ? 200 : 40) : 232 + l_noise(l_rng));
    }
  }
  return l_img;
}

void BM_SaturOutsidePrintsDetected(benchmark::State& io_state) {
  const int l_w = int(io_state.range(0)), l_h = int(io_state.range(1));
  const std::vector<unsigned char> l_in = slap(l_w, l_h);
  std::vector<unsigned char> l_out(l_in.size());
  SampleLut l_table = nullptr;
  // Built for this width and height and reused by every pass, so its cost stays out of the timing.
  init_lut_obg(&l_table, l_w, l_h);
  for (auto _ : io_state) {
    SaturOutsidePrintsDetected(l_in.data(), l_out.data(), l_w, l_h, l_table);
    benchmark::DoNotOptimize(l_out.data());
  }
  close_lut_obg(&l_table);
  io_state.SetItemsProcessed(int64_t(io_state.iterations()) * l_w * l_h);
}
BENCHMARK(BM_SaturOutsidePrintsDetected)
    ->Args({800, 750})
    ->Args({1600, 1500})
    ->Unit(benchmark::kMillisecond);

void BM_LutBuildAndFree(benchmark::State& io_state) {
  const int l_w = int(io_state.range(0)), l_h = int(io_state.range(1));
  for (auto _ : io_state) {
    SampleLut l_table = nullptr;
    init_lut_obg(&l_table, l_w, l_h);
    benchmark::DoNotOptimize(l_table);
    // Freed inside the loop, since each pass builds a new table; the figure covers both halves.
    close_lut_obg(&l_table);
  }
}
BENCHMARK(BM_LutBuildAndFree)->Args({800, 750})->Args({1600, 1500})->Unit(benchmark::kMicrosecond);

void BM_FingerImageRecord(benchmark::State& io_state) {
  const uint16_t l_w = uint16_t(io_state.range(0)), l_h = uint16_t(io_state.range(1));
  const std::vector<unsigned char> l_pixels = slap(l_w, l_h);
  FingerImageDescription l_image{};
  l_image.reserved[1] = 10;
  l_image.imageWidth = l_w;
  l_image.imageHeight = l_h;
  l_image.horizontalResolution = 500;
  l_image.verticalResolution = 500;
  l_image.pixelDepth = 8;
  l_image.imageDataLength = uint32_t(l_pixels.size());
  // Points into l_pixels, which has to stay alive and unchanged until the last record is written.
  l_image.imageData = l_pixels.data();
  const FingerViewDescription l_view{2, 254, 0};
  const FingerImageDescription* l_images[] = {&l_image};
  const FingerViewDescription* l_views[] = {&l_view};
  for (auto _ : io_state) {
    FingerImageRecord l_record;
    unsigned char* l_buffer = nullptr;
    size_t l_length = 0;
    // If creation fails nothing is written, and l_buffer stays null, which free accepts.
    if (createFingerImageRecord(l_images, l_views, 1, &l_record) == FIR_OK)
      writeFingerImageRecord(&l_record, FIR_TARGET_KEEP, &l_buffer, &l_length);
    freeFingerImageRecord(&l_record);
    benchmark::DoNotOptimize(l_buffer);
    free(l_buffer);
  }
  // Counts pixels only, not the record's headers: 600,000 bytes a pass at 800 x 750.
  io_state.SetBytesProcessed(int64_t(io_state.iterations()) * int64_t(l_pixels.size()));
}
BENCHMARK(BM_FingerImageRecord)
    ->Args({800, 750})
    ->Args({1600, 1500})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
