// The sockets' log lines: the service's log file, level 1.
#pragma once

#include "tessel.h"

#define SOCKET_LOG(...)                                                                          \
  do {                                                                                           \
    if (g_LevelDbg >= 1)                                                                         \
      printLog(2, "Trelm.log", "Trelm_LogLevel=", __FILE__, __LINE__, __func__, 1, __VA_ARGS__); \
  } while (0)
