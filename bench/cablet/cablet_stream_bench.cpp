// The image stream through Cablet's reception thread on the emulated scanner, without frame
// pacing: blocks and bytes handed to the raw-data callback per second, bulk and isochronous.
// The benchmark's thread sleeps on a condition variable until the callback has seen the bytes
// of an iteration, so it takes no processor time from the stream it measures.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "BDS_Cablet.h"
#include "BDS_Cypress.h"
#include "BDS_DeviceSession.h"
#include "DravikEmulator.h"

namespace {

std::atomic<uint64_t> g_blocks{0};
std::atomic<uint64_t> g_bytes{0};
// The byte count at which the callback wakes the benchmark's thread (0: nobody waits).
std::atomic<uint64_t> g_wakeAt{0};
std::mutex g_wakeMutex;
std::condition_variable g_wake;

int countBlock(BDS_DeviceSession* i_session, const unsigned char* i_data, int i_length) {
  (void)i_session;
  benchmark::DoNotOptimize(i_data[i_length - 1]);
  g_blocks.fetch_add(1, std::memory_order_relaxed);
  const uint64_t l_bytes =
      g_bytes.fetch_add((uint64_t)i_length, std::memory_order_relaxed) + (uint64_t)i_length;
  const uint64_t l_wakeAt = g_wakeAt.load(std::memory_order_relaxed);
  if (l_wakeAt != 0 && l_bytes >= l_wakeAt) {
    std::lock_guard<std::mutex> l_lock(g_wakeMutex);
    g_wakeAt.store(0, std::memory_order_relaxed);
    g_wake.notify_one();
  }
  return 0;
}

// Sleeps until the callback has counted i_target bytes.
void waitForBytes(uint64_t i_target) {
  std::unique_lock<std::mutex> l_lock(g_wakeMutex);
  g_wakeAt.store(i_target);
  g_wake.wait(l_lock, [&] { return g_bytes.load() >= i_target; });
  g_wakeAt.store(0);
}

void exchange(const unsigned char* i_frame) {
  unsigned char l_answer[64];
  BDS_ExchangeCommandWithBiometricDevice(0, i_frame, l_answer);
}

void BM_ReceptionStream(benchmark::State& io_state) {
  const bool l_iso = io_state.range(0) != 0;
  setenv("DRAVIK_USB", "emulated", 1);
  dravik_emulator::resetBus();
  dravik_emulator::ScannerConfig l_config;
  l_config.m_framesPerSecond = 0.0;
  l_config.m_serial = l_iso ? "293583634-bench" : "DRV100-bench";
  dravik_emulator::plugScanner(l_config);
  BDS_DeviceSession l_session{};
  l_session.m_deviceIndex = 0;
  l_session.m_rawDataCallback = countBlock;
  if (BDS_OpenBiometricDeviceSession(0, 0, &l_session) != 0) {
    io_state.SkipWithError("open failed");
    return;
  }
  const unsigned char l_start[] = {0x30, 0x00};
  const unsigned char l_stop[] = {0x31, 0x00};
  exchange(l_start);
  waitForBytes(g_bytes.load() + 1);
  const uint64_t l_blocks0 = g_blocks.load();
  const uint64_t l_bytes0 = g_bytes.load();
  for (auto l_ : io_state) {
    // One iteration: 16 MiB more through the callback.
    waitForBytes(g_bytes.load() + (16u << 20));
  }
  const double l_blocks = (double)(g_blocks.load() - l_blocks0);
  const double l_bytes = (double)(g_bytes.load() - l_bytes0);
  exchange(l_stop);
  BDS_CloseBiometricDeviceSession(0);
  dravik_emulator::resetBus();
  io_state.counters["blocks_per_s"] = benchmark::Counter(l_blocks, benchmark::Counter::kIsRate);
  io_state.counters["bytes_per_s"] =
      benchmark::Counter(l_bytes, benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
}
BENCHMARK(BM_ReceptionStream)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"iso"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
