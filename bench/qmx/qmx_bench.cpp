// Each primitive beside OpenCV's version of the same operation, both on one thread.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <thread>
#include <vector>

#include "bench_data.h"
#include "bench_ratios.h"

using namespace qmx_bench;

namespace {

// A view without a copy: the vector must outlive the matrix. The cast is needed because cv::Mat
// takes a non-const pointer, so the result may serve only as a source.
cv::Mat Wrap(const std::vector<Ipp8u>& i_px, int i_w, int i_h) {
  return cv::Mat(i_h, i_w, CV_8UC1, const_cast<Ipp8u*>(i_px.data()));
}

// The step is in bytes and comes from the corrector, so the rows need not be tightly packed.
cv::Mat WrapMap(const float* i_map, int i_w, int i_h, int i_step) {
  return cv::Mat(i_h, i_w, CV_32FC1, const_cast<float*>(i_map), (size_t)i_step);
}

// Both settings hold for the whole process. A benchmark that raises one must set it back to 1, or
// those that run after it would be measured with several threads.
void SingleThreaded() {
  cv::setNumThreads(1);
  ippSetNumThreads(1);
}

// The standard allows a result of 0 when the number of cores cannot be determined.
int AllCores() { return (int)std::thread::hardware_concurrency(); }

// Remap of the raw frame through the full (factor 1) or quarter (factor 4) maps.
void QmxRemap(benchmark::State& io_state, int i_factor, int i_threads = 1) {
  ippSetNumThreads(i_threads);
  const Data& l_d = Get();
  const GeometryCorrector& l_c = *l_d.m_corrector;
  // Every factor other than 1 selects the quarter maps, while the size below is divided by the
  // factor itself. Only 1 and 4 therefore give maps and a destination that agree.
  const float* l_mx = i_factor == 1 ? l_c.m_xMap : l_c.m_quarterXMap;
  const float* l_my = i_factor == 1 ? l_c.m_yMap : l_c.m_quarterYMap;
  const int l_step = i_factor == 1 ? l_c.m_fullStep : l_c.m_quarterStep;
  // 1600 x 1500 at factor 1, 400 x 375 at factor 4.
  const IppiSize l_size = {kOutW / i_factor, kOutH / i_factor};
  std::vector<Ipp8u> l_dst((size_t)l_size.width * l_size.height);
  for (auto _ : io_state) {
    // The source rectangle is the whole raw frame, and its step equals its width because the
    // pixels are single packed bytes. Both maps share one step.
    ippiRemap_8u_C1R(l_d.m_raw.data(), IppiSize{kRawW, kRawH}, kRawW, IppiRect{0, 0, kRawW, kRawH},
                     l_mx, l_step, l_my, l_step, l_dst.data(), l_size.width, l_size,
                     IPPI_INTER_CUBIC);
    benchmark::DoNotOptimize(l_dst.data());
  }
  // Back to one thread for the benchmarks that follow.
  ippSetNumThreads(1);
}

void OpenCvRemap(benchmark::State& io_state, int i_factor, int i_threads = 1) {
  // Puts both libraries on one thread first, then raises OpenCV alone to the requested number.
  SingleThreaded();
  cv::setNumThreads(i_threads);
  const Data& l_d = Get();
  const GeometryCorrector& l_c = *l_d.m_corrector;
  const int l_w = kOutW / i_factor, l_h = kOutH / i_factor;
  const cv::Mat l_mx = i_factor == 1 ? WrapMap(l_c.m_xMap, l_w, l_h, l_c.m_fullStep)
                                     : WrapMap(l_c.m_quarterXMap, l_w, l_h, l_c.m_quarterStep);
  const cv::Mat l_my = i_factor == 1 ? WrapMap(l_c.m_yMap, l_w, l_h, l_c.m_fullStep)
                                     : WrapMap(l_c.m_quarterYMap, l_w, l_h, l_c.m_quarterStep);
  const cv::Mat l_src = Wrap(l_d.m_raw, kRawW, kRawH);
  // Already has the size and type of the result, so cv::remap reuses it and no allocation falls
  // into the loop.
  cv::Mat l_dst(l_h, l_w, CV_8UC1);
  for (auto _ : io_state) {
    // Map coordinates outside the raw frame take the nearest edge pixel.
    cv::remap(l_src, l_dst, l_mx, l_my, cv::INTER_CUBIC, cv::BORDER_REPLICATE);
    benchmark::DoNotOptimize(l_dst.data);
  }
  cv::setNumThreads(1);
}

// BENCHMARK registers a function under its own name, so each combination of factor and threads
// gets a small wrapper. These names reappear in the ratio list in main.
void BM_Qmx_RemapCubicFull(benchmark::State& s) { QmxRemap(s, 1); }
void BM_OpenCv_RemapCubicFull(benchmark::State& s) { OpenCvRemap(s, 1); }
void BM_Qmx_RemapCubicFullAllCores(benchmark::State& s) { QmxRemap(s, 1, AllCores()); }
void BM_OpenCv_RemapCubicFullAllCores(benchmark::State& s) { OpenCvRemap(s, 1, AllCores()); }
void BM_Qmx_RemapCubicQuarter(benchmark::State& s) { QmxRemap(s, 4); }
void BM_OpenCv_RemapCubicQuarter(benchmark::State& s) { OpenCvRemap(s, 4); }

// The factor-3 step of the correction: 800 x 750 to 533 x 500, cubic.
void BM_Qmx_ResizeCubic(benchmark::State& io_state) {
  const Data& l_d = Get();
  // Two thirds of 800 x 750: 533.3 is cut to 533, and 500 is exact.
  std::vector<Ipp8u> l_dst(533 * 500);
  for (auto _ : io_state) {
    // The source is the top left 800 x 750 corner of the wider grey image, so its step stays at
    // 1600 bytes.
    ippiResize_8u_C1R(l_d.m_out.data(), IppiSize{800, 750}, kOutW, IppiRect{0, 0, 800, 750},
                      l_dst.data(), 533, IppiSize{533, 500}, 2.0 / 3.0, 2.0 / 3.0,
                      IPPI_INTER_CUBIC);
    benchmark::DoNotOptimize(l_dst.data());
  }
}

void BM_OpenCv_ResizeCubic(benchmark::State& io_state) {
  SingleThreaded();
  const Data& l_d = Get();
  // The sub-rectangle is also a view and keeps the 1600-byte step. The temporary matrix may go, as
  // the pixels belong to the shared data.
  const cv::Mat l_src = Wrap(l_d.m_out, kOutW, kOutH)(cv::Rect(0, 0, 800, 750));
  cv::Mat l_dst(500, 533, CV_8UC1);
  for (auto _ : io_state) {
    // With both factors 0, OpenCV derives the scale from the sizes: 800 / 533 is about 1.501
    // across, against the exact 1.5 used above, and 1.5 down.
    cv::resize(l_src, l_dst, l_dst.size(), 0, 0, cv::INTER_CUBIC);
    benchmark::DoNotOptimize(l_dst.data);
  }
}

// Filters on a 1600 x 1500 image.
void BM_Qmx_Median5x5(benchmark::State& io_state) {
  const Data& l_d = Get();
  int l_step = 0;
  // A 5 x 5 window reaches 2 pixels past each edge, hence 4 more columns and rows: 1604 x 1504.
  // The allocator chooses the row step and returns it in l_step; it may be larger than 1604.
  Ipp8u* l_bordered = ippiMalloc_8u_C1(kOutW + 4, kOutH + 4, &l_step);
  std::vector<Ipp8u> l_dst((size_t)kOutW * kOutH);
  for (auto _ : io_state) {
    // The border is rebuilt inside the loop because cv::medianBlur, the peer, also handles its
    // borders within the call.
    ippiCopyReplicateBorder_8u_C1R(l_d.m_out.data(), kOutW, IppiSize{kOutW, kOutH}, l_bordered,
                                   l_step, IppiSize{kOutW + 4, kOutH + 4}, 2, 2);
    // Source pointer and anchor both sit at the corner of the bordered image. Output (0, 0) thus
    // covers its columns and rows 0 to 4, which is the window centred on image pixel (0, 0).
    ippiFilterMedian_8u_C1R(l_bordered, l_step, l_dst.data(), kOutW, IppiSize{kOutW, kOutH},
                            IppiSize{5, 5}, IppiPoint{0, 0});
    benchmark::DoNotOptimize(l_dst.data());
  }
  ippiFree(l_bordered);
}

void BM_OpenCv_Median5x5(benchmark::State& io_state) {
  SingleThreaded();
  const cv::Mat l_src = Wrap(Get().m_out, kOutW, kOutH);
  // Allocated by the first call and reused by the later ones, since size and type do not change.
  cv::Mat l_dst;
  for (auto _ : io_state) {
    cv::medianBlur(l_src, l_dst, 5);
    benchmark::DoNotOptimize(l_dst.data);
  }
}

void BM_Qmx_Close5x5(benchmark::State& io_state) {
  const Data& l_d = Get();
  const std::vector<Ipp8u> l_mask(25, 1);
  IppiMorphAdvState* l_state = nullptr;
  // The state is prepared for this image size, mask and centre anchor (2, 2), so a change to any
  // of them needs a new state. It is made once, ahead of the loop, and its cost is not timed.
  ippiMorphAdvInitAlloc_8u_C1R(&l_state, IppiSize{kOutW, kOutH}, l_mask.data(), IppiSize{5, 5},
                               IppiPoint{2, 2});
  std::vector<Ipp8u> l_dst((size_t)kOutW * kOutH);
  for (auto _ : io_state) {
    ippiMorphCloseBorder_8u_C1R(l_d.m_binary.data(), kOutW, l_dst.data(), kOutW,
                                IppiSize{kOutW, kOutH}, ippBorderRepl, l_state);
    benchmark::DoNotOptimize(l_dst.data());
  }
  ippiMorphAdvFree(l_state);
}

void BM_OpenCv_Close5x5(benchmark::State& io_state) {
  SingleThreaded();
  const cv::Mat l_src = Wrap(Get().m_binary, kOutW, kOutH);
  const cv::Mat l_kernel = cv::Mat::ones(5, 5, CV_8UC1);
  cv::Mat l_dst;
  for (auto _ : io_state) {
    // Kernel, anchor and replicated border match the Qmx side, so both do the same closing.
    cv::morphologyEx(l_src, l_dst, cv::MORPH_CLOSE, l_kernel, cv::Point(2, 2), 1,
                     cv::BORDER_REPLICATE);
    benchmark::DoNotOptimize(l_dst.data);
  }
}

void BM_Qmx_DistanceTransform5x5(benchmark::State& io_state) {
  const Data& l_d = Get();
  Ipp32s l_metrics[3];
  // Fills the three step weights of the 5 x 5 mask for the Euclidean norm: straight, diagonal and
  // knight's move. They are the same for each frame and are fetched once.
  ippiGetDistanceTransformMask_32s(5, ippiNormL2, l_metrics);
  std::vector<Ipp8u> l_dst((size_t)kOutW * kOutH);
  for (auto _ : io_state) {
    ippiDistanceTransform_5x5_8u_C1R(l_d.m_binary.data(), kOutW, l_dst.data(), kOutW,
                                     IppiSize{kOutW, kOutH}, l_metrics);
    benchmark::DoNotOptimize(l_dst.data());
  }
}

void BM_OpenCv_DistanceTransform5x5(benchmark::State& io_state) {
  SingleThreaded();
  const cv::Mat l_src = Wrap(Get().m_binary, kOutW, kOutH);
  cv::Mat l_dst;
  for (auto _ : io_state) {
    // Writes a 4-byte float per pixel, where the Qmx side writes one byte, so the two results
    // differ in type as well as in memory traffic.
    cv::distanceTransform(l_src, l_dst, cv::DIST_L2, cv::DIST_MASK_5, CV_32F);
    benchmark::DoNotOptimize(l_dst.data);
  }
}

void BM_Qmx_SqrIntegral(benchmark::State& io_state) {
  const Data& l_d = Get();
  int l_step = 0;
  // An integral image has one more row and column than its source, 1601 x 1501, for the leading
  // zeros. The sums use the step chosen by the allocator; the squares sit in a packed vector with
  // a step of 1601 * 8 = 12808 bytes.
  Ipp32f* l_sum = ippiMalloc_32f_C1(kOutW + 1, kOutH + 1, &l_step);
  std::vector<Ipp64f> l_sqr((size_t)(kOutW + 1) * (kOutH + 1));
  for (auto _ : io_state) {
    ippiSqrIntegral_8u32f64f_C1R(l_d.m_out.data(), kOutW, l_sum, l_step, l_sqr.data(),
                                 (kOutW + 1) * 8, IppiSize{kOutW, kOutH}, 0.0f, 0.0);
    benchmark::DoNotOptimize(l_sqr.data());
  }
  ippiFree(l_sum);
}

void BM_OpenCv_SqrIntegral(benchmark::State& io_state) {
  SingleThreaded();
  const cv::Mat l_src = Wrap(Get().m_out, kOutW, kOutH);
  cv::Mat l_sum, l_sqr;
  for (auto _ : io_state) {
    // The depths are given explicitly to match the Qmx side: float sums and double sums of
    // squares.
    cv::integral(l_src, l_sum, l_sqr, CV_32F, CV_64F);
    benchmark::DoNotOptimize(l_sqr.data);
  }
}

// Standard deviation of every 5 x 5 window, integral images included.
void BM_Qmx_StdDev5x5(benchmark::State& io_state) {
  const Data& l_d = Get();
  int l_step = 0;
  Ipp32f* l_sum = ippiMalloc_32f_C1(kOutW + 1, kOutH + 1, &l_step);
  std::vector<Ipp64f> l_sqr((size_t)(kOutW + 1) * (kOutH + 1));
  // Only windows that lie wholly inside the image are computed: 1596 x 1496 results, with a row
  // step of 1596 * 4 = 6384 bytes.
  std::vector<Ipp32f> l_dst((size_t)(kOutW - 4) * (kOutH - 4));
  for (auto _ : io_state) {
    ippiSqrIntegral_8u32f64f_C1R(l_d.m_out.data(), kOutW, l_sum, l_step, l_sqr.data(),
                                 (kOutW + 1) * 8, IppiSize{kOutW, kOutH}, 0.0f, 0.0);
    // Needs both integrals of the same frame, so it follows them in each iteration. Four corners
    // of each integral give a window's sum and sum of squares, whatever the window size.
    ippiRectStdDev_32f_C1R(l_sum, l_step, l_sqr.data(), (kOutW + 1) * 8, l_dst.data(),
                           (kOutW - 4) * 4, IppiSize{kOutW - 4, kOutH - 4}, IppiRect{0, 0, 5, 5});
    benchmark::DoNotOptimize(l_dst.data());
  }
  ippiFree(l_sum);
}

void BM_OpenCv_StdDev5x5(benchmark::State& io_state) {
  SingleThreaded();
  const cv::Mat l_src = Wrap(Get().m_out, kOutW, kOutH);
  // Every output preallocated: no temporaries inside the loop.
  cv::Mat l_mean(kOutH, kOutW, CV_32F), l_meanSqr(kOutH, kOutW, CV_32F);
  cv::Mat l_square(kOutH, kOutW, CV_32F), l_dst(kOutH, kOutW, CV_32F);
  for (auto _ : io_state) {
    // Variance as the mean of the squares less the square of the mean. The box filters extend the
    // border and give all 1600 x 1500 pixels, slightly more than the Qmx side.
    cv::boxFilter(l_src, l_mean, CV_32F, cv::Size(5, 5));
    cv::sqrBoxFilter(l_src, l_meanSqr, CV_32F, cv::Size(5, 5));
    cv::multiply(l_mean, l_mean, l_square);
    cv::subtract(l_meanSqr, l_square, l_dst);
    // On a flat window the two terms are nearly equal, and rounding can leave a tiny negative
    // difference, whose square root would be NaN.
    cv::max(l_dst, 0.0, l_dst);
    cv::sqrt(l_dst, l_dst);
    benchmark::DoNotOptimize(l_dst.data);
  }
}

// A whole frame through GeometryLib at factor 1.
void BM_Geometry_CorrectFullFrame(benchmark::State& io_state) {
  const Data& l_d = Get();
  // The raw frame is copied because the image header needs a writable pointer and the shared data
  // is constant.
  std::vector<unsigned char> l_raw(l_d.m_raw), l_out((size_t)kOutW * kOutH);
  BDS_Image l_in = {}, l_dst = {};
  l_in.m_width = kRawW;
  l_in.m_height = kRawH;
  l_in.m_imageData = l_raw.data();
  // GeometryLib takes the address of the corrector pointer. A local copy provides one, since the
  // member of the constant data cannot be passed.
  GeometryCorrector* l_c = l_d.m_corrector;
  for (auto _ : io_state) {
    // Set again in each iteration, so a header changed by the call cannot affect the next one.
    l_dst.m_width = kOutW;
    l_dst.m_height = kOutH;
    l_dst.m_imageData = l_out.data();
    GeometryLib_CorrectImage(&l_c, &l_in, 1, &l_dst);
    benchmark::DoNotOptimize(l_out.data());
  }
}

}  // namespace

BENCHMARK(BM_Qmx_RemapCubicFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCv_RemapCubicFull)->Unit(benchmark::kMillisecond);
// With several threads much of the work runs outside the calling thread, whose processor time
// would understate it, so wall time is used. UseRealTime also adds "/real_time" to the benchmark's
// name.
BENCHMARK(BM_Qmx_RemapCubicFullAllCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCv_RemapCubicFullAllCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Qmx_RemapCubicQuarter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCv_RemapCubicQuarter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Qmx_ResizeCubic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCv_ResizeCubic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Qmx_Median5x5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCv_Median5x5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Qmx_Close5x5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCv_Close5x5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Qmx_DistanceTransform5x5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCv_DistanceTransform5x5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Qmx_SqrIntegral)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCv_SqrIntegral)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Qmx_StdDev5x5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCv_StdDev5x5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Geometry_CorrectFullFrame)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // Each entry holds two names exactly as the benchmark library reports them, including the
  // "/real_time" suffix where it applies. The third entry sets Qmx on all cores against Qmx on one
  // thread and so shows how it scales. The GeometryLib benchmark has no peer and is not listed.
  const char* l_pairs[][2] = {
      {"BM_Qmx_RemapCubicFull", "BM_OpenCv_RemapCubicFull"},
      {"BM_Qmx_RemapCubicFullAllCores/real_time", "BM_OpenCv_RemapCubicFullAllCores/real_time"},
      {"BM_Qmx_RemapCubicFullAllCores/real_time", "BM_Qmx_RemapCubicFull"},
      {"BM_Qmx_RemapCubicQuarter", "BM_OpenCv_RemapCubicQuarter"},
      {"BM_Qmx_ResizeCubic", "BM_OpenCv_ResizeCubic"},
      {"BM_Qmx_Median5x5", "BM_OpenCv_Median5x5"},
      {"BM_Qmx_Close5x5", "BM_OpenCv_Close5x5"},
      {"BM_Qmx_DistanceTransform5x5", "BM_OpenCv_DistanceTransform5x5"},
      {"BM_Qmx_SqrIntegral", "BM_OpenCv_SqrIntegral"},
      {"BM_Qmx_StdDev5x5", "BM_OpenCv_StdDev5x5"}};
  std::vector<std::pair<std::string, std::string>> l_list;
  for (const auto& l_pair : l_pairs) l_list.emplace_back(l_pair[0], l_pair[1]);
  return bench_support::runWithRatios(argc, argv, l_list);
}
