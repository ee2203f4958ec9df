// The device object's log lines in "Trelm.log".
#pragma once

#include "tessel.h"

#include <atomic>

#define DO_LOG(level, ...) \
  printLog(2, "Trelm.log", "Trelm_LogLevel=", __FILE__, __LINE__, __func__, level, __VA_ARGS__)

// Waits for another thread's marker field poll at this period.
constexpr uint32_t DO_POLL_MS = 100;

// Live frames handled since the last capture start, for the log.
extern std::atomic<int> g_i_frameCounter;
