// One frame through Halcore's per-frame processing and Orisca on an open emulated scanner
// (2000 x 3000 raw, 1600 x 1500 output): a presence-detection frame (flat field, quarter
// correction, segmentation and state machine, live callback), a direct image (flat field,
// full correction, sharpening; on one thread and with libqmx on every core) and live frames.
// The frame is the emulator's four-finger slap. Each path is printed against the frame-copy
// yardstick and against the same steps done by OpenCV on one thread.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <stdlib.h>
#include <string.h>
#include <thread>
#include <vector>

#include "BDS_Binding.h"
#include "BDS_Devices.h"
#include "BDS_Halcore.h"
#include "BDS_ManufacturingContainer.h"
#include "DefaultModel.h"
#include "DravikEmulator.h"
#include "bench_emulated_open.h"
#include "bench_opencv_pipeline.h"
#include "bench_process_frame.h"
#include "bench_ratios.h"
#include "FrameRenderer.h"
#include "qmx.h"

namespace {
struct Device {
  std::shared_ptr<dravik_emulator::Scanner> m_scanner;
  std::vector<unsigned char> m_raw;
  bool m_open = false;
  std::string m_folder;  // lock files, temporary files and logs of this run

  Device() {
    m_open = bench_support::openEmulatedScanner("bench-capture", 30, &m_scanner, &m_folder);
    if (!m_scanner) return;
    // The stream all but stops: the benchmark hands the frames in itself.
    m_scanner->setFrameRate(0.001);
    const uint16_t* l_rect = BDS_GetProcessData(0)->m_setup.m_rawArea[0];
    dravik_emulator::SceneStep l_step;
    l_step.m_kind = dravik_emulator::SceneKind::Fingers;
    l_step.m_fingers = dravik_emulator::standardFingers(4);
    m_raw =
        dravik_emulator::FrameRenderer(dravik_emulator::DefaultModel()).render(l_step, l_rect, 235);
  }
};

// Open for the whole process, as Halcore's state is: never torn down at exit.
Device& device() {
  static Device* s_device = new Device;
  return *s_device;
}

// Hands one copy of the raw frame to the per-frame processing (Orisca corrects it in place).
// The copy stands for the stream's new frame and is not timed.
void processFrame(benchmark::State& io_state, Device& io_device,
                  std::vector<unsigned char>& io_frame, uint32_t i_number) {
  io_state.PauseTiming();
  memcpy(io_frame.data(), io_device.m_raw.data(), io_frame.size());
  io_state.ResumeTiming();
  bench_support::processRawFrame(io_frame.data(), i_number);
}

void openDetection() {
  BDS_ICS_Wrapper_OpenPresenceDetectionProcess(BDS_GetIcsSession(0), 1, 4, 0, 0, 0);
  BDS_GetProcessData(0)->m_output.m_detectionSession = 0;
}

void BM_DetectionFrame(benchmark::State& state) {
  Device& l_device = device();
  if (!l_device.m_open || l_device.m_raw.empty()) {
    state.SkipWithError("no emulated scanner");
    return;
  }
  std::vector<unsigned char> l_frame(l_device.m_raw.size());
  BDS_ProcessData& l_data = *BDS_GetProcessData(0);
  openDetection();
  BDS_SetAcquisitionMode(0, AM_DETECTION);
  uint32_t l_number = 1;
  const uint32_t l_processed = l_data.m_statistics[BDS_STAT_FRAMES_DETECTION];
  int l_captures = 0;
  for (auto _ : state) {
    processFrame(state, l_device, l_frame, l_number++);
    if (l_data.m_output.m_detectionSession == -1) {
      l_captures++;
      // Captured: what the getter does then is not part of a frame.
      state.PauseTiming();
      BDS_ICS_Wrapper_ClosePresenceDetectionProcess(
          BDS_GetIcsSession(0), &l_data.m_output.m_finalImage, &l_data.m_output.m_presenceResult);
      BDS_FreeMemoryOfImage(&l_data.m_output.m_finalImage);
      openDetection();
      state.ResumeTiming();
    }
  }
  BDS_SetAcquisitionMode(0, AM_LIVE);
  state.counters["detected"] = l_data.m_statistics[BDS_STAT_FRAMES_DETECTION] - l_processed;
  state.counters["captures"] = l_captures;
}
BENCHMARK(BM_DetectionFrame)->Unit(benchmark::kMillisecond);

// Argument: libqmx's thread count, 0 for every core.
void BM_DirectImage(benchmark::State& state) {
  Device& l_device = device();
  if (!l_device.m_open || l_device.m_raw.empty()) {
    state.SkipWithError("no emulated scanner");
    return;
  }
  const int l_threads = state.range(0) ? int(state.range(0))
                                       : int(std::thread::hardware_concurrency());
  ippSetNumThreads(l_threads);
  std::vector<unsigned char> l_frame(l_device.m_raw.size());
  BDS_SetAcquisitionMode(0, AM_DIRECT);
  uint32_t l_number = 1;
  for (auto _ : state) {
    g_i_directImageReady = 0;  // as the direct getter leaves it
    processFrame(state, l_device, l_frame, l_number++);
  }
  BDS_SetAcquisitionMode(0, AM_LIVE);
  BDS_FreeMemoryOfImage(&BDS_GetProcessData(0)->m_output.m_finalImage);
  ippSetNumThreads(1);
  if (BDS_GetDeviceSession(0)->m_pendingError != 0) state.SkipWithError("direct image failed");
}
BENCHMARK(BM_DirectImage)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int ignoreLiveImage(int, BDS_Image*, BDS_LiveProcessInfo*, unsigned char*, void*) { return 0; }

// A live frame at the sampling factor of the argument, handed to a live callback.
void BM_LiveFrame(benchmark::State& state) {
  Device& l_device = device();
  if (!l_device.m_open || l_device.m_raw.empty()) {
    state.SkipWithError("no emulated scanner");
    return;
  }
  std::vector<unsigned char> l_frame(l_device.m_raw.size());
  BDS_SetParametersForLiveMode(0, int(state.range(0)));
  BDS_DefineLiveProcess(0, ignoreLiveImage);
  uint32_t l_number = 1;
  for (auto _ : state) processFrame(state, l_device, l_frame, l_number++);
  BDS_SetParametersForLiveMode(0, 1);
}
BENCHMARK(BM_LiveFrame)->Arg(1)->Arg(4)->ArgName("factor")->Unit(benchmark::kMillisecond);

// The same steps done by OpenCV, through the maps of the emulator's model.
struct Peer {
  GeometryCorrector* m_corrector = nullptr;
  std::unique_ptr<bench_support::OpenCvPipeline> m_pipeline;
  Peer() {
    const GeometryModel l_model = dravik_emulator::DefaultModel();
    unsigned char l_bytes[GEOMETRY_MODEL_SIZE];
    GeometryLib_PackModel(&l_model, l_bytes);
    BDS_Buffer l_buffer = {GEOMETRY_MODEL_SIZE, l_bytes};
    const uint16_t l_raw[4] = {0, 0, 2000, 3000}, l_out[4] = {0, 0, 1600, 1500};
    GeometryLib_Create(&m_corrector);
    GeometryLib_BuildMaps(&m_corrector, &l_buffer, l_raw, l_out);
    const GeometryCorrector& c = *m_corrector;
    auto l_map = [](float* i_map, int i_w, int i_h, int i_step) {
      return cv::Mat(i_h, i_w, CV_32F, i_map, size_t(i_step));
    };
    dravik_emulator::SceneStep l_step;
    l_step.m_kind = dravik_emulator::SceneKind::Fingers;
    l_step.m_fingers = dravik_emulator::standardFingers(4);
    std::vector<unsigned char> l_frame =
        dravik_emulator::FrameRenderer(l_model).render(l_step, l_raw, 235);
    m_pipeline.reset(new bench_support::OpenCvPipeline(
        cv::Mat(3000, 2000, CV_8U, l_frame.data()), l_map(c.m_xMap, 1600, 1500, c.m_fullStep),
        l_map(c.m_yMap, 1600, 1500, c.m_fullStep),
        l_map(c.m_quarterXMap, 400, 375, c.m_quarterStep),
        l_map(c.m_quarterYMap, 400, 375, c.m_quarterStep)));
  }
};

Peer& peer() {
  static Peer* s_peer = new Peer;
  return *s_peer;
}

void BM_OpenCv_DirectImage(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(peer().m_pipeline->directImage().data);
}
BENCHMARK(BM_OpenCv_DirectImage)->Unit(benchmark::kMillisecond);

void BM_OpenCv_DetectionFrame(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(peer().m_pipeline->detectionFrame());
}
BENCHMARK(BM_OpenCv_DetectionFrame)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  bench_support::runWithRatios(argc, argv,
                               {{"BM_DetectionFrame", "BM_OpenCv_DetectionFrame"},
                                {"BM_DirectImage/threads:1/real_time", "BM_OpenCv_DirectImage"},
                                {"BM_LiveFrame/factor:1", "BM_OpenCv_DirectImage"}});
  // The emulator's threads end before its state goes with the process.
  BDS_CloseBiometricDevice(0);
  dravik_emulator::resetBus();
  std::error_code l_error;
  if (!device().m_folder.empty()) std::filesystem::remove_all(device().m_folder, l_error);
  return 0;
}
