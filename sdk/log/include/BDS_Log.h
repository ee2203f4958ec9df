// Halcore's log line: module 1, "Halcore.log", level key "SDK_LogLevel="; levels above Tessel's
// current level are skipped before the arguments are formatted.
#pragma once

#include "tessel.h"

#define BDS_LOG(level, ...)                                                              \
  do {                                                                                   \
    if ((level) <= g_LevelDbg)                                                           \
      printLog(1, "Halcore.log", "SDK_LogLevel=", __FILE__, __LINE__, __func__, (level), \
               __VA_ARGS__);                                                             \
  } while (0)
