// Cost of the event record made for every USB chunk and extraction pass, on the thread that
// makes it: unlogged, and logged through the writer's queue to a file.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string>
#include <unistd.h>

#include "BDS_Binding.h"
#include "BDS_SDKStatistics.h"
#include "fake_cablet.h"

namespace {
void BM_RecordUnlogged(benchmark::State& io_state) {
  fake_cablet::reset(fake_cablet::Scanner());  // the transport the library links
  g_i_reservedServices = 1;
  BDS_DefineLogParameters("", 0);
  for (auto _ : io_state) BDS_RecordEvent(BDS_EVENT_RAW_DATA_CHUNK, 0);
}
BENCHMARK(BM_RecordUnlogged);

// Records made in bursts of 256 (a burst of USB chunks), each burst written out before the
// next so that the queue never overflows; only the making is timed.
void BM_RecordLogged(benchmark::State& io_state) {
  const char* l_tmp = getenv("TMPDIR");
  std::string l_path = std::string(l_tmp ? l_tmp : "/tmp") + "/bench_event_records.bin";
  g_i_reservedServices = 1;
  BDS_DefineLogParameters(l_path.c_str(), BDS_EVENT_RAW_DATA_CHUNK);
  for (auto _ : io_state) {
    for (int i = 0; i < 256; i++) BDS_RecordEvent(BDS_EVENT_RAW_DATA_CHUNK, 0);
    io_state.PauseTiming();
    BDS_WaitEventLogWritten(10000);
    io_state.ResumeTiming();
  }
  io_state.SetItemsProcessed(io_state.iterations() * 256);
  BDS_DefineLogParameters("", 0);
  unlink(l_path.c_str());
}
BENCHMARK(BM_RecordLogged);

void BM_BuildRecord(benchmark::State& io_state) {
  BDS_EventRecord l_record;
  for (auto _ : io_state) {
    BDS_BuildEventRecord(BDS_EVENT_STATISTICS_REQUEST, 0, &l_record);
    benchmark::DoNotOptimize(l_record);
  }
}
BENCHMARK(BM_BuildRecord);
}  // namespace

BENCHMARK_MAIN();
