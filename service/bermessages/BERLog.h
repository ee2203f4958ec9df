// The codec's log lines: the service's log file, level 1.
#pragma once

#include "tessel.h"

#define BER_LOG(...) \
  printLog(2, "Trelm.log", "Trelm_LogLevel=", __FILE__, __LINE__, __func__, 1, __VA_ARGS__)
