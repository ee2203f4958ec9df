// The exploitation calibration on an open emulated scanner (2000 x 3000 raw frames), timed from
// the first of its three frames to the call's return: averaging, the session's flat field, the
// clean-sensor check with its recomputation, and the reference file written. The frames are
// handed in directly, so no time is spent waiting for the stream.
#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "BDS_Devices.h"
#include "BDS_Halcore.h"
#include "BDS_ManufacturingContainer.h"
#include "BDS_SDKCalibration.h"
#include "DravikEmulator.h"
#include "bench_emulated_open.h"
#include "bench_process_frame.h"

namespace {
const unsigned char g_u_emptyGlass = 235;

struct Device {
  std::shared_ptr<dravik_emulator::Scanner> m_scanner;
  bool m_open = false;
  std::string m_folder;  // lock files, the uniformity reference and logs of this run

  Device() {
    m_open = bench_support::openEmulatedScanner("bench-calibration", 30, &m_scanner, &m_folder);
    if (!m_scanner) return;
    // The stream all but stops: the benchmark hands the frames in itself, and the extraction
    // thread (which would call the same callback) must have nothing left to hand over.
    m_scanner->setFrameRate(0.001);
    uint32_t l_sent = 0;
    do {
      l_sent = m_scanner->framesSent();
      usleep(500000);
    } while (m_scanner->framesSent() != l_sent || BDS_GetProcessData(0)->m_fifo.m_fifoCount > 0);
  }
};

Device& device() {
  static Device* s_device = new Device;
  return *s_device;
}

void processFrame(std::vector<unsigned char>& io_frame, uint32_t i_number) {
  memset(io_frame.data(), g_u_emptyGlass, io_frame.size());
  bench_support::processRawFrame(io_frame.data(), i_number);
}

void BM_CalibrationBeyondItsFrames(benchmark::State& state) {
  if (!device().m_open) {
    state.SkipWithError("no emulated scanner");
    return;
  }
  const BDS_ProcessData& l_data = *BDS_GetProcessData(0);
  std::vector<unsigned char> l_frame(static_cast<size_t>(l_data.m_setup.m_rawArea[0][2]) *
                                     l_data.m_setup.m_rawArea[0][3]);
  uint32_t l_number = 1;
  int l_failures = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::atomic<int> l_result{-1};
    std::thread l_call([&] { l_result = BDS_CalibrateDeviceForExploitation(0); });
    while (BDS_GetDeviceSession(0)->m_liveCallback.load() != BDS_CalibrateDeviceCallback)
      std::this_thread::yield();
    state.ResumeTiming();
    for (int i = 0; i < 3; i++) processFrame(l_frame, l_number++);
    l_call.join();
    if (l_result != RC_OK) l_failures++;
  }
  state.counters["failures"] = l_failures;
}
BENCHMARK(BM_CalibrationBeyondItsFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Halcore's state lives for the process; the scanner stays open. Its folder goes.
  std::error_code l_error;
  if (!device().m_folder.empty()) std::filesystem::remove_all(device().m_folder, l_error);
  fflush(stdout);
  _exit(0);
}
