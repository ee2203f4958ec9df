// Per-frame cost of the flat-field correction and the deconvolution, one core.
// Raw frames are about 2000 x 3000; direct images are 1600 x 1500 after geometry
// correction; live frames at factor 4 are 400 x 375.
#include "Deconvolution.h"
#include "GlobalUniformity.h"
#include "bench_ratios.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#if __has_include(<opencv2/imgproc.hpp>)
#include <opencv2/imgproc.hpp>
#define BENCH_HAVE_OPENCV 1
#endif

namespace {

using Bytes = std::vector<unsigned char>;

// A lit sensor with some vignetting, and a dark one with a little noise.
void calibrationFrames(int i_w, int i_h, Bytes& o_white, Bytes& o_black) {
  std::mt19937 l_rng(1);
  o_white.resize(size_t(i_w) * i_h);
  o_black.resize(o_white.size());
  for (int l_y = 0; l_y < i_h; ++l_y)
    for (int l_x = 0; l_x < i_w; ++l_x) {
      const double l_dx = (l_x - i_w / 2.0) / i_w, l_dy = (l_y - i_h / 2.0) / i_h;
      o_white[size_t(l_y) * i_w + l_x] =
          static_cast<unsigned char>(235 - 60 * (l_dx * l_dx + l_dy * l_dy) - l_rng() % 4);
      o_black[size_t(l_y) * i_w + l_x] = static_cast<unsigned char>(18 + l_rng() % 6);
    }
}

void calibrate(int i_w, int i_h, int i_outputType = GU_OUTPUT_NONE) {
  Bytes l_white, l_black;
  calibrationFrames(i_w, i_h, l_white, l_black);
  GlobalUniformity_SetMode(GU_MODE_BLACK_GIVEN);
  GlobalUniformity_Free();
  GlobalUniformity_Compute(l_white.data(), l_black.data(), i_w, i_h, i_outputType);
}

// Bright empty field with a band of ridge texture across the middle, like a slap.
Bytes frame(int i_w, int i_h) {
  std::mt19937 l_rng(2);
  Bytes l_img(size_t(i_w) * i_h);
  for (int l_y = 0; l_y < i_h; ++l_y)
    for (int l_x = 0; l_x < i_w; ++l_x) {
      const bool l_finger = l_y > i_h / 4 && l_y < 3 * i_h / 4 && (l_x / (i_w / 8)) % 2 == 1;
      const double l_ridge = 120 + 80 * std::sin((l_x + 0.3 * l_y) * 0.6);
      l_img[size_t(l_y) * i_w + l_x] =
          static_cast<unsigned char>(l_finger ? l_ridge : 232 + l_rng() % 3);
    }
  return l_img;
}

// Arguments: width, height, output type (1 no curve, 2 the tone curve Halcore asks for).
void BM_FlatField(benchmark::State& io_state) {
  const int l_w = int(io_state.range(0)), l_h = int(io_state.range(1));
  calibrate(l_w, l_h, int(io_state.range(2)));
  const Bytes l_src = frame(l_w, l_h);
  Bytes l_dst(l_src.size());
  for (auto _ : io_state) {
    benchmark::DoNotOptimize(GlobalUniformity_Apply(l_src.data(), l_dst.data(), l_w, l_h, 1));
    benchmark::ClobberMemory();
  }
  io_state.SetItemsProcessed(io_state.iterations() * int64_t(l_w) * l_h);
}
BENCHMARK(BM_FlatField)
    ->Args({2000, 3000, GU_OUTPUT_NONE})
    ->Args({2000, 3000, GU_OUTPUT_TONE_CURVE})
    ->Args({1600, 1500, GU_OUTPUT_NONE})
    ->Unit(benchmark::kMillisecond);

// Calibration at open: the tables from a white and a black frame of the raw size.
void BM_FlatFieldCompute(benchmark::State& io_state) {
  const int l_w = int(io_state.range(0)), l_h = int(io_state.range(1));
  Bytes l_white, l_black;
  calibrationFrames(l_w, l_h, l_white, l_black);
  Bytes l_work;
  GlobalUniformity_SetMode(GU_MODE_BLACK_GIVEN);
  for (auto _ : io_state) {
    l_work = l_black;  // the computation smooths its black image in place
    GlobalUniformity_Free();
    benchmark::DoNotOptimize(
        GlobalUniformity_Compute(l_white.data(), l_work.data(), l_w, l_h, GU_OUTPUT_NONE));
  }
}
BENCHMARK(BM_FlatFieldCompute)->Args({2000, 3000})->Unit(benchmark::kMillisecond);

void BM_Deconvolution(benchmark::State& io_state) {
  const int l_w = int(io_state.range(0)), l_h = int(io_state.range(1));
  const Bytes l_src = frame(l_w, l_h);
  Bytes l_dst(l_src.size());
  for (auto _ : io_state) {
    benchmark::DoNotOptimize(Deconvolution_Apply(l_src.data(), l_dst.data(), l_w, l_h));
    benchmark::ClobberMemory();
  }
  io_state.SetItemsProcessed(io_state.iterations() * int64_t(l_w) * l_h);
}
BENCHMARK(BM_Deconvolution)->Args({1600, 1500})->Args({400, 375})->Unit(benchmark::kMillisecond);

// The plug-in's share of one frame: flat field of the raw frame, then deconvolution of the
// corrected image at the frame's output size (the geometry step between them is not here).
void BM_FlatFieldThenDeconvolution(benchmark::State& io_state) {
  const int l_rawW = 2000, l_rawH = 3000;
  const int l_w = int(io_state.range(0)), l_h = int(io_state.range(1));
  calibrate(l_rawW, l_rawH);
  Bytes l_raw = frame(l_rawW, l_rawH);
  const Bytes l_out = frame(l_w, l_h);
  Bytes l_copy(l_out.size()), l_dst(l_out.size());
  for (auto _ : io_state) {
    GlobalUniformity_Apply(l_raw.data(), l_raw.data(), l_rawW, l_rawH, 1);
    l_copy = l_out;
    Deconvolution_Apply(l_copy.data(), l_dst.data(), l_w, l_h);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FlatFieldThenDeconvolution)
    ->Args({1600, 1500})
    ->Args({400, 375})
    ->Unit(benchmark::kMillisecond);

#ifdef BENCH_HAVE_OPENCV
// Peer: one 5 x 5 integer-weight correlation of the full output frame in float.
void BM_OpenCV_Filter2D5x5(benchmark::State& io_state) {
  const Bytes l_src = frame(1600, 1500);
  cv::Mat l_img(1500, 1600, CV_8U, const_cast<unsigned char*>(l_src.data())), l_f, l_out;
  l_img.convertTo(l_f, CV_32F);
  cv::Mat l_kernel(5, 5, CV_32F, cv::Scalar(1.0f));
  for (auto _ : io_state) {
    cv::filter2D(l_f, l_out, CV_32F, l_kernel);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_OpenCV_Filter2D5x5)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) { return bench_support::runWithRatios(argc, argv); }
