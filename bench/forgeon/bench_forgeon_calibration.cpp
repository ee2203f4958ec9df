/*
 * Times the steps of the device calibration on one synthetic target frame: the whole model, the
 * mark search, the mask closing, the component labelling and the correlation refinement. The
 * rendered frame and its dark mask are built on first use, kept for the process and read by the
 * benchmarks as shared input. A step that works in place therefore gets its own copy. The closing
 * and the labelling each have an OpenCV peer fed from the same mask, and main pairs them by
 * benchmark name for the ratio report.
 */
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <vector>

#include "DeviceCalibration.h"
#include "bench_ratios.h"
#include "target_render.h"

namespace {

using Bytes = std::vector<unsigned char>;

const Bytes& Target() {
  static const Bytes l_raw = forgeon_test::Render(forgeon_test::TargetScene());
  return l_raw;
}

// Dark mask of the target as the cross detection labels it.
const Bytes& Mask() {
  // Built once, from the frame that Target() renders on its own first call. The Segment_ functions
  // take height before width, while the Calibration_ functions below take width first, so
  // arguments cannot be carried over from one family to the other.
  static const Bytes l_mask = [] {
    const forgeon_test::TargetScene l_s;
    Bytes l_m(Target().size());
    Segment_RegionGrow(Target().data(), l_m.data(), l_s.m_rawHeight, l_s.m_rawWidth, 160, 192);
    return l_m;
  }();
  return l_mask;
}

void BM_DeviceCalibration(benchmark::State& io_state) {
  const forgeon_test::TargetScene l_s;
  BDS_Image l_img{};
  l_img.m_width = (uint32_t)l_s.m_rawWidth;
  l_img.m_height = (uint32_t)l_s.m_rawHeight;
  // The image header holds a non-const pointer, hence the cast. The pixels belong to the shared
  // frame: a write through this pointer would change the input of later iterations and benchmarks.
  l_img.m_imageData = const_cast<unsigned char*>(Target().data());
  for (auto _ : io_state) {
    // Starts empty in each iteration and is released with free, so the allocation of the model is
    // part of the measured time.
    BDS_Buffer l_model = {0, nullptr};
    benchmark::DoNotOptimize(Calibration_ComputeDeviceModel(&l_img, 1600, 1500, &l_model));
    free(l_model.m_data);
  }
}
BENCHMARK(BM_DeviceCalibration)->Unit(benchmark::kMillisecond);

void BM_FindMarks(benchmark::State& io_state) {
  const forgeon_test::TargetScene l_s;
  for (auto _ : io_state) {
    SegmentBlob* l_blobs = nullptr;
    int l_count = 0;
    Calibration_FindMarks(Target().data(), l_s.m_rawWidth, l_s.m_rawHeight, &l_blobs, &l_count);
    // The blob array belongs to the caller. If it stays null, free does nothing.
    free(l_blobs);
  }
}
BENCHMARK(BM_FindMarks)->Unit(benchmark::kMillisecond);

void BM_CloseMask(benchmark::State& io_state) {
  const forgeon_test::TargetScene l_s;
  const Bytes& l_mask = Mask();  // rendered before the timing starts
  Bytes l_work;
  for (auto _ : io_state) {
    // The closing overwrites its input, so each iteration starts from a fresh copy; without it,
    // later iterations would close a mask that is already closed. The copy is timed, and the peer
    // below pays for the same one.
    l_work = l_mask;
    Calibration_CloseMask(l_work.data(), l_s.m_rawWidth, l_s.m_rawHeight, 7);
  }
}
BENCHMARK(BM_CloseMask)->Unit(benchmark::kMillisecond);

// Peer of the closing: OpenCV's 7 x 7 closing of the same frame's dark set, after the same copy.
void BM_OpenCvClose7x7(benchmark::State& io_state) {
  const forgeon_test::TargetScene l_s;
  Bytes l_dark(Mask().size()), l_work;
  // OpenCV's closing fills gaps in high values, so the dark set has to become the bright one: a
  // mask value of 255 turns into 0, and every other value into 255.
  for (size_t l_i = 0; l_i < l_dark.size(); ++l_i) l_dark[l_i] = Mask()[l_i] != 255 ? 255 : 0;
  const cv::Mat l_kernel = cv::Mat::ones(7, 7, CV_8U);
  cv::Mat l_out(l_s.m_rawHeight, l_s.m_rawWidth, CV_8UC1);
  // Applies to the whole process and stays in force after this benchmark.
  cv::setNumThreads(1);
  for (auto _ : io_state) {
    l_work = l_dark;
    const cv::Mat l_in(l_s.m_rawHeight, l_s.m_rawWidth, CV_8UC1, l_work.data());
    // The anchor (3, 3) is the centre of the 7 x 7 kernel.
    cv::morphologyEx(l_in, l_out, cv::MORPH_CLOSE, l_kernel, cv::Point(3, 3), 1,
                     cv::BORDER_REPLICATE);
    benchmark::DoNotOptimize(l_out.data);
  }
}
BENCHMARK(BM_OpenCvClose7x7)->Unit(benchmark::kMillisecond);

void BM_LabelComponents(benchmark::State& io_state) {
  const forgeon_test::TargetScene l_s;
  std::vector<int16_t> l_labels(Mask().size());
  for (auto _ : io_state)
    benchmark::DoNotOptimize(Segment_LabelComponents(Mask().data(), l_labels.data(),
                                                     l_s.m_rawHeight, l_s.m_rawWidth, 127));
}
BENCHMARK(BM_LabelComponents)->Unit(benchmark::kMillisecond);

// Peer of the labelling: mask values below 127 become the nonzero foreground that OpenCV labels,
// with 4-connectivity and 16-bit labels. The conversion is done before the loop and is not timed.
void BM_OpenCvConnectedComponents(benchmark::State& io_state) {
  const forgeon_test::TargetScene l_s;
  Bytes l_dark(Mask().size());
  for (size_t l_i = 0; l_i < l_dark.size(); ++l_i) l_dark[l_i] = Mask()[l_i] < 127 ? 255 : 0;
  const cv::Mat l_in(l_s.m_rawHeight, l_s.m_rawWidth, CV_8UC1, l_dark.data());
  cv::Mat l_labels;
  for (auto _ : io_state)
    benchmark::DoNotOptimize(cv::connectedComponents(l_in, l_labels, 4, CV_16U));
}
BENCHMARK(BM_OpenCvConnectedComponents)->Unit(benchmark::kMillisecond);

void BM_RefineByCorrelation(benchmark::State& io_state) {
  const forgeon_test::TargetScene l_s;
  double l_x, l_y;
  forgeon_test::RawOf(l_s, 0.0, -689.5, &l_x, &l_y);  // a cross on the target's edge
  for (auto _ : io_state) {
    int l_fx, l_fy;
    // The start is the cross position cut to whole pixels and moved 10 pixels along both axes, so
    // the refinement has a real offset to search. Each iteration begins from the same displaced
    // point.
    benchmark::DoNotOptimize(Calibration_RefineByCorrelation(0.94f, Target().data(), l_s.m_rawWidth,
                                                             l_s.m_rawHeight, (int)l_x + 10,
                                                             (int)l_y + 10, &l_fx, &l_fy));
  }
}
BENCHMARK(BM_RefineByCorrelation)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // These strings are the names under which BENCHMARK registers the functions, so a renamed
  // function must be renamed here too.
  return bench_support::runWithRatios(argc, argv,
                                      {{"BM_CloseMask", "BM_OpenCvClose7x7"},
                                       {"BM_LabelComponents", "BM_OpenCvConnectedComponents"}});
}
