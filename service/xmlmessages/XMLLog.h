// The codec's log lines: the service's log file, level 1, under the codec function's name.
#pragma once

#include "tessel.h"

#define XML_LOG(i_function, ...)                                                                   \
  do {                                                                                             \
    if (g_LevelDbg >= 1)                                                                           \
      printLog(2, "Trelm.log", "Trelm_LogLevel=", __FILE__, __LINE__, i_function, 1, __VA_ARGS__); \
  } while (0)
