// Cablet's log lines: module 0, "Cablet.log", level key "USB_LogLevel=".
#pragma once

#include "tessel.h"

// The level is compared before the call, so arguments of a suppressed line are not evaluated;
// file, line and function are those of the place that logs.
#define CABLET_LOG(level, ...)                                                          \
  do {                                                                                  \
    if (g_LevelDbg >= (level))                                                          \
      printLog(0, "Cablet.log", "USB_LogLevel=", __FILE__, __LINE__, __func__, (level), \
               __VA_ARGS__);                                                            \
  } while (0)
