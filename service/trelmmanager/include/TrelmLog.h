// The service's log lines in "Trelm.log", filtered by "Trelm_LogLevel=".
#pragma once

#include "tessel.h"

#define TRELM_LOG(level, ...)                                                            \
  do {                                                                                   \
    if (g_LevelDbg >= (level))                                                           \
      printLog(2, "Trelm.log", "Trelm_LogLevel=", __FILE__, __LINE__, __func__, (level), \
               __VA_ARGS__);                                                             \
  } while (0)

// Main events go to the log twice: once at level 0 and once at level 1.
#define TRELM_LOG_MAIN(...)    \
  do {                         \
    TRELM_LOG(0, __VA_ARGS__); \
    TRELM_LOG(1, __VA_ARGS__); \
  } while (0)
