// Ratios printed at the end of a benchmark run: every benchmark against the time of copying one
// raw frame from main memory in the same process (the yardstick), and named pairs against each
// other (ours / a peer). Times are medians over repetitions when the run has them
// (--benchmark_repetitions), else the single run's.
//
// The yardstick copies 2000 x 3000 bytes, through rings of four source and four destination
// frames, so that neither side is in the cache.
#pragma once

#include <benchmark/benchmark.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench_support {

inline void BM_FrameCopy(benchmark::State& io_state) {
  const size_t l_bytes = size_t(2000) * 3000;
  std::vector<std::vector<unsigned char>> l_from(4, std::vector<unsigned char>(l_bytes, 1));
  std::vector<std::vector<unsigned char>> l_to(4, std::vector<unsigned char>(l_bytes, 2));
  size_t l_at = 0;
  for (auto _ : io_state) {
    memcpy(l_to[l_at % 4].data(), l_from[(l_at + 1) % 4].data(), l_bytes);
    benchmark::ClobberMemory();
    ++l_at;
  }
  io_state.SetBytesProcessed(int64_t(io_state.iterations()) * int64_t(l_bytes));
}

// Collects the runs' real times per iteration (milliseconds) as the console shows them.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& i_runs) override {
    ConsoleReporter::ReportRuns(i_runs);
    for (const Run& l_run : i_runs) {
      if (l_run.error_occurred) continue;
      const std::string l_name = l_run.run_name.str();
      const double l_ms =
          l_run.GetAdjustedRealTime() * (l_run.time_unit == benchmark::kMillisecond   ? 1.0
                                         : l_run.time_unit == benchmark::kMicrosecond ? 1e-3
                                         : l_run.time_unit == benchmark::kNanosecond  ? 1e-6
                                                                                      : 1e3);
      if (l_run.run_type == Run::RT_Aggregate) {
        if (l_run.aggregate_name == "median") m_median[l_name] = l_ms;
      } else {
        m_single[l_name] = l_ms;
      }
      m_order.push_back(l_name);
    }
  }
  double time(const std::string& i_name) const {
    auto l_it = m_median.find(i_name);
    if (l_it != m_median.end()) return l_it->second;
    l_it = m_single.find(i_name);
    return l_it == m_single.end() ? 0.0 : l_it->second;
  }
  // Prints each benchmark / the yardstick, then each pair's ratio.
  void printRatios(const std::vector<std::pair<std::string, std::string>>& i_pairs) const {
    const double l_copy = time("FrameCopy");
    printf("\nRatios (medians when repeated); frame copy = %.3f ms\n", l_copy);
    std::map<std::string, bool> l_done;
    for (const std::string& l_name : m_order) {
      if (l_done[l_name] || l_name == "FrameCopy" || l_copy <= 0.0) continue;
      l_done[l_name] = true;
      printf("  %-48s %8.2f x frame copy\n", l_name.c_str(), time(l_name) / l_copy);
    }
    for (const auto& l_pair : i_pairs) {
      const double l_ours = time(l_pair.first), l_peer = time(l_pair.second);
      if (l_ours > 0.0 && l_peer > 0.0)
        printf("  %-48s %8.2f x %s\n", l_pair.first.c_str(), l_ours / l_peer,
               l_pair.second.c_str());
    }
    fflush(stdout);
  }

 private:
  std::map<std::string, double> m_median;
  std::map<std::string, double> m_single;
  std::vector<std::string> m_order;
};

// Registers the yardstick, runs the benchmarks and prints the ratios.
inline int runWithRatios(int i_argc, char** i_argv,
                         const std::vector<std::pair<std::string, std::string>>& i_pairs = {}) {
  benchmark::RegisterBenchmark("FrameCopy", BM_FrameCopy)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&i_argc, i_argv);
  RatioReporter l_reporter;
  benchmark::RunSpecifiedBenchmarks(&l_reporter);
  l_reporter.printRatios(i_pairs);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench_support
