// Tessel's hot paths: a filtered log call, a written one, and the named objects.
#include "tessel.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

// Logs go to a folder of this run, never to the working directory.
struct LogFolder {
  // Everything is set from a constructor because the only instance is a namespace-scope object,
  // built before main starts the benchmarks.
  LogFolder() {
    char l_templ[] = "/tmp/bench-tessel-XXXXXX";
    if (mkdtemp(l_templ)) m_dir = l_templ;
    setenv("TESSEL_LOG_DIR", m_dir.c_str(), 1);
    setenv("DRAVIK_LOCK_DIR", m_dir.c_str(), 1);
    const std::string l_ini = m_dir + "/tessel.ini";
    FILE* l_file = fopen(l_ini.c_str(), "w");
    if (l_file) {
      fputs("SDK_LogLevel=1\n", l_file);
      fclose(l_file);
    }
    setenv("TESSEL_CONFIG", l_ini.c_str(), 1);
    // The reload comes last, once the ini file is closed and TESSEL_CONFIG names it.
    tesselReloadConfig();
  }
  ~LogFolder() {
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code l_ec;
    std::filesystem::remove_all(m_dir, l_ec);
  }
  std::string m_dir;
};

const LogFolder g_folder;

void filteredLog(benchmark::State& io_state) {
  for (auto l_ : io_state) {
    // Level 3 against the SDK_LogLevel=1 of the ini file: the call returns without writing.
    benchmark::DoNotOptimize(printLog(1, "Halcore.log", "SDK_LogLevel=", __FILE__, __LINE__,
                                      __func__, 3, "frame %d of %d\n", 1, 2));
  }
}
BENCHMARK(filteredLog);

void writtenLog(benchmark::State& io_state) {
  for (auto l_ : io_state) {
    // The same call at level 1, which the ini file lets through, so the difference from
    // filteredLog is the cost of writing.
    benchmark::DoNotOptimize(printLog(1, "Halcore.log", "SDK_LogLevel=", __FILE__, __LINE__,
                                      __func__, 1, "frame %d of %d\n", 1, 2));
  }
}
BENCHMARK(writtenLog);

void namedMutexTakeRelease(benchmark::State& io_state) {
  HANDLE l_mutex = CreateMutexWin(0, "BenchMutex");
  for (auto l_ : io_state) {
    WaitForSingleObject(l_mutex, INFINITE);
    ReleaseMutex(l_mutex);
  }
  CloseHandle(l_mutex);
}
BENCHMARK(namedMutexTakeRelease);

void recursiveTakeRelease(benchmark::State& io_state) {
  // Created already owned, so each wait in the loop is a nested take by the owning thread.
  HANDLE l_mutex = CreateMutexWin(1, "BenchRecursive");
  for (auto l_ : io_state) {
    WaitForSingleObject(l_mutex, INFINITE);
    ReleaseMutex(l_mutex);
  }
  // Balances the ownership taken at creation; the loop releases only its own takes.
  ReleaseMutex(l_mutex);
  CloseHandle(l_mutex);
}
BENCHMARK(recursiveTakeRelease);

void eventSetWait(benchmark::State& io_state) {
  HANDLE l_event = nullptr;
  createWindowsEvent(&l_event, 0, 0, "BenchEvent");
  for (auto l_ : io_state) {
    SetEvent(l_event);
    // The event was set just before, so a zero timeout is enough and the loop never blocks.
    benchmark::DoNotOptimize(WaitForSingleObject(l_event, 0));
  }
  CloseHandle(l_event);
}
BENCHMARK(eventSetWait);

}  // namespace

BENCHMARK_MAIN();
