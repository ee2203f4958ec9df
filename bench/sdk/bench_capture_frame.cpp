// One frame through Halcore's per-frame processing and Orisca on an open emulated scanner
// (2000 x 3000 raw, 1600 x 1500 output): a presence-detection frame (flat field, quarter
// correction, segmentation and state machine, live callback) and a direct image (flat field,
// full correction, sharpening). The frame is the emulator's four-finger slap.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdlib.h>
#include <string.h>
#include <vector>

#include "BDS_Binding.h"
#include "BDS_Devices.h"
#include "BDS_Halcore.h"
#include "BDS_ManufacturingContainer.h"
#include "DefaultModel.h"
#include "DravikEmulator.h"
#include "bench_emulated_open.h"
#include "bench_process_frame.h"
#include "FrameRenderer.h"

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
    const uint16_t* l_rect = g_s_processData[0].m_rawArea[0];
    dravik_emulator::SceneStep l_step;
    l_step.m_kind = dravik_emulator::SceneKind::Fingers;
    l_step.m_fingers = dravik_emulator::standardFingers(4);
    m_raw = dravik_emulator::FrameRenderer(dravik_emulator::DefaultModel()).render(l_step, l_rect, 235);
  }
};

// Open for the whole process, as Halcore's state is: never torn down at exit.
Device& device() {
  static Device* s_device = new Device;
  return *s_device;
}

// Hands one copy of the raw frame to the per-frame processing (Orisca corrects it in place).
void processFrame(Device& io_device, std::vector<unsigned char>& io_frame, uint32_t i_number) {
  memcpy(io_frame.data(), io_device.m_raw.data(), io_frame.size());
  bench_support::processRawFrame(io_frame.data(), i_number);
}

void openDetection() {
  BDS_ICS_Wrapper_OpenPresenceDetectionProcess(&g_s_icsSessions[0], 1, 4, 0, 0, 0);
  g_s_processData[0].m_detectionSession = 0;
}

void BM_DetectionFrame(benchmark::State& state) {
  Device& l_device = device();
  if (!l_device.m_open || l_device.m_raw.empty()) {
    state.SkipWithError("no emulated scanner");
    return;
  }
  std::vector<unsigned char> l_frame(l_device.m_raw.size());
  BDS_ProcessData& l_data = g_s_processData[0];
  openDetection();
  BDS_SetAcquisitionMode(0, AM_DETECTION);
  uint32_t l_number = 1;
  const uint32_t l_processed = l_data.m_statistics[BDS_STAT_FRAMES_DETECTION];
  int l_captures = 0;
  for (auto _ : state) {
    processFrame(l_device, l_frame, l_number++);
    if (l_data.m_detectionSession == -1) {
      l_captures++;
      // Captured: what the getter does then is not part of a frame.
      state.PauseTiming();
      BDS_ICS_Wrapper_ClosePresenceDetectionProcess(&g_s_icsSessions[0], &l_data.m_finalImage,
                                                    &l_data.m_presenceResult);
      BDS_FreeMemoryOfImage(&l_data.m_finalImage);
      openDetection();
      state.ResumeTiming();
    }
  }
  BDS_SetAcquisitionMode(0, AM_LIVE);
  state.counters["detected"] = l_data.m_statistics[BDS_STAT_FRAMES_DETECTION] - l_processed;
  state.counters["captures"] = l_captures;
}
BENCHMARK(BM_DetectionFrame)->Unit(benchmark::kMillisecond);

void BM_DirectImage(benchmark::State& state) {
  Device& l_device = device();
  if (!l_device.m_open || l_device.m_raw.empty()) {
    state.SkipWithError("no emulated scanner");
    return;
  }
  std::vector<unsigned char> l_frame(l_device.m_raw.size());
  BDS_SetAcquisitionMode(0, AM_DIRECT);
  uint32_t l_number = 1;
  for (auto _ : state) {
    g_i_directImageReady = 0;  // as the direct getter leaves it
    processFrame(l_device, l_frame, l_number++);
  }
  BDS_SetAcquisitionMode(0, AM_LIVE);
  BDS_FreeMemoryOfImage(&g_s_processData[0].m_finalImage);
  if (g_s_deviceSessions[0].m_pendingError != 0) state.SkipWithError("direct image failed");
}
BENCHMARK(BM_DirectImage)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The emulator's threads end before its state goes with the process.
  BDS_CloseBiometricDevice(0);
  dravik_emulator::resetBus();
  std::error_code l_error;
  if (!device().m_folder.empty()) std::filesystem::remove_all(device().m_folder, l_error);
  return 0;
}
