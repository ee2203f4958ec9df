// Resident memory of the process around an open, streaming emulated scanner (2000 x 3000 raw
// frames, live frames normalised at factor 1 and handed to a live callback): before the open,
// while streaming, and after the close. Each figure is read after malloc_trim, so that memory
// the allocator merely keeps does not count.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "BDS_Devices.h"
#include "BDS_Halcore.h"
#include "bench_emulated_open.h"

namespace {

double residentMiB() {
  malloc_trim(0);
  long l_size = 0, l_resident = 0;
  FILE* l_file = fopen("/proc/self/statm", "r");
  if (l_file) {
    if (fscanf(l_file, "%ld %ld", &l_size, &l_resident) != 2) l_resident = 0;
    fclose(l_file);
  }
  return double(l_resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

int countLiveImage(int, BDS_Image*, BDS_LiveProcessInfo*, unsigned char*, void*) { return 0; }

// Waits until i_count more live frames were processed, for at most 20 s.
bool waitForLiveFrames(uint32_t i_count) {
  const uint32_t l_from = BDS_GetProcessData(0)->m_statistics[BDS_STAT_FRAMES_LIVE];
  const auto l_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (BDS_GetProcessData(0)->m_statistics[BDS_STAT_FRAMES_LIVE] - l_from < i_count) {
    if (std::chrono::steady_clock::now() > l_deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void BM_DeviceMemory(benchmark::State& io_state) {
  std::shared_ptr<dravik_emulator::Scanner> l_scanner;
  std::string l_folder;
  double l_before = 0, l_streaming = 0, l_after = 0;
  for (auto _ : io_state) {
    if (!bench_support::plugEmulatedScanner("bench-memory", 15, &l_scanner, &l_folder)) {
      io_state.SkipWithError("no folder");
      return;
    }
    l_before = residentMiB();
    int l_handle = -1;
    if (BDS_OpenBiometricDevice(0, &l_handle, nullptr) != RC_OK) {
      io_state.SkipWithError("open failed");
      break;
    }
    BDS_DefineLiveProcess(0, countLiveImage);
    BDS_StartAcq(0);
    const bool l_streamed = waitForLiveFrames(10);
    l_streaming = residentMiB();
    BDS_StopAcq(0);
    BDS_CloseBiometricDevice(0);
    l_after = residentMiB();
    if (!l_streamed) io_state.SkipWithError("no live frames");
  }
  io_state.counters["before_MiB"] = l_before;
  io_state.counters["streaming_MiB"] = l_streaming;
  io_state.counters["closed_MiB"] = l_after;
  io_state.counters["closed_minus_before_MiB"] = l_after - l_before;
  dravik_emulator::resetBus();
  std::error_code l_error;
  if (!l_folder.empty()) std::filesystem::remove_all(l_folder, l_error);
}
BENCHMARK(BM_DeviceMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
