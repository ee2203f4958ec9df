// One presence-detection frame at the emulated scanner's size (2000 x 3000 raw, 1600 x 1500
// output): correction to a quarter, segmentation and state machine, and the two parts alone.
#include <benchmark/benchmark.h>

#include <vector>

#include "DTPR_Context.h"
#include "DTPR_Segmentation.h"
#include "DtprRender.h"

namespace {

const int kRawWidth = 2000;
const int kRawHeight = 3000;
const int kWidth = 1600;
const int kHeight = 1500;

// Input shared by the three benchmarks. The raw frame and the quarter-size output image are
// rendered from the same hand, so the whole frame and the segmentation alone work on the same
// fingers.
struct Scene {
  GeometryCorrector* m_corrector = nullptr;
  std::vector<unsigned char> m_raw;
  std::vector<unsigned char> m_quarter;
  Scene() {
    const dtpr_test::Affine l_optics =
        dtpr_test::slapOptics(kRawWidth, kRawHeight, kWidth, kHeight);
    m_corrector = dtpr_test::buildCorrector(l_optics, kRawWidth, kRawHeight, kWidth, kHeight);
    const std::vector<dtpr_test::Finger> l_hand = dtpr_test::slapHand(4, kWidth, kHeight);
    m_raw = dtpr_test::renderRaw(kRawWidth, kRawHeight, l_optics, l_hand, 1);
    m_quarter = dtpr_test::renderOutput(kWidth, kHeight, 4, l_hand, 1);
  }
};

// Built on the first call. The benchmarks call it ahead of their loops, which keeps the rendering
// out of the timing.
Scene& scene() {
  static Scene s_scene;
  return s_scene;
}

void BM_DetectionFrame(benchmark::State& state) {
  Scene& s = scene();
  // The session takes the address of the corrector pointer, not the pointer itself, so the scene
  // must outlive it. The detection context starts as null and is released after the loop.
  DTPR_Session l_session = {&s.m_corrector, nullptr};
  if (DTPR_Open(&l_session, 1, 4, 0, 0, 0, 0) != DTPR_OK) {
    state.SkipWithError("open failed");
    return;
  }
  BDS_Image l_frame = {};
  l_frame.m_width = kRawWidth;
  l_frame.m_height = kRawHeight;
  l_frame.m_imageData = s.m_raw.data();
  std::vector<unsigned char> l_out((size_t)kWidth * kHeight);
  for (auto _ : state) {
    // A fresh header per iteration, so nothing the call writes into it carries over. The session
    // does carry over: the state machine sees the same hand frame after frame.
    BDS_Image l_output = l_frame;
    l_output.m_imageData = l_out.data();
    DTPR_PresenceResult l_result;
    if (DTPR_ProcessImage(&l_session, &l_frame, 4, &l_output, &l_result) != DTPR_OK) {
      state.SkipWithError("frame failed");
      // Leaves the loop instead of returning, so that the context is still released.
      break;
    }
    benchmark::DoNotOptimize(l_result);
  }
  DTPR_ReleaseContext(l_session.m_detection);
}
BENCHMARK(BM_DetectionFrame)->Unit(benchmark::kMillisecond);

void BM_QuarterCorrection(benchmark::State& state) {
  Scene& s = scene();
  BDS_Image l_frame = {};
  l_frame.m_width = kRawWidth;
  l_frame.m_height = kRawHeight;
  l_frame.m_imageData = s.m_raw.data();
  // A quarter of the output on each axis: 400 x 375, or 150,000 bytes.
  std::vector<unsigned char> l_out((size_t)(kWidth / 4) * (kHeight / 4));
  for (auto _ : state) {
    BDS_Image l_output = l_frame;
    l_output.m_width = kWidth / 4;
    l_output.m_height = kHeight / 4;
    l_output.m_imageData = l_out.data();
    benchmark::DoNotOptimize(GeometryLib_CorrectImage(&s.m_corrector, &l_frame, 4, &l_output));
  }
}
BENCHMARK(BM_QuarterCorrection)->Unit(benchmark::kMillisecond);

void BM_SegmentFrame(benchmark::State& state) {
  Scene& s = scene();
  const DTPR_Parameters l_params = {1000, 15, 3, 4, 4, 15};
  DTPR_Context* c = nullptr;
  if (DTPR_CreateContext(1, 4, 0, 0, 0, 4, &l_params, 64, 48, kWidth, kHeight, &c) != DTPR_OK) {
    state.SkipWithError("context failed");
    return;
  }
  // The context is created directly here, without DTPR_Open or a processed frame, so the factor is
  // set by hand to agree with the quarter-size image.
  c->m_factor = 4;
  // One eighth of the output on each axis, half of the quarter image: 200 x 187, as 1500 / 8 is
  // cut from 187.5.
  std::vector<unsigned char> l_mask((size_t)(kWidth / 8) * (kHeight / 8));
  for (auto _ : state) {
    int l_score = 0;
    int l_labels = 0;
    int l_rejected = 0;
    // Height comes before width: 375 rows, then 400 columns.
    benchmark::DoNotOptimize(DTPR_SegmentFrame(s.m_quarter.data(), kHeight / 4, kWidth / 4, c,
                                               &l_score, l_mask.data(), &l_labels, &l_rejected));
  }
  DTPR_ReleaseContext(c);
}
BENCHMARK(BM_SegmentFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
