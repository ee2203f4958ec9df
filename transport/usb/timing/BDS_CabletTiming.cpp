/*
 * Keeps one process-wide set of waits behind a mutex. The first read applies the environment
 * factor, unless a scale was set in-process before; after that the environment is not consulted
 * again.
 */
#include "BDS_CabletTiming.h"

#include <stdlib.h>

#include <mutex>

namespace {

const BDS_CabletTimes kTimes = {60000, 5000, 1000, 1500, 1000, 1000, 3000, 1500, 200, 200};

std::mutex g_m_lock;
BDS_CabletTimes g_times = kTimes;
bool g_b_loaded = false;

// Keeps the result between 1 ms and a value that fits 32 bits: 200 ms at 0.001 gives 0.2, raised
// to 1.
unsigned int scaled(unsigned int i_ms, double i_scale) {
  const double l_ms = i_ms * i_scale;
  if (l_ms < 1.0) return 1;
  return l_ms > 4.0e9 ? 4000000000u : (unsigned int)l_ms;
}

void applyScale(double i_scale) {
  // Starting from the defaults keeps factors from compounding: 0.5 set twice turns 5000 into 2500,
  // not 1250.
  g_times = kTimes;
  unsigned int* l_waits[] = {
      &g_times.m_sessionMutexWaitMs, &g_times.m_commandMutexWaitMs, &g_times.m_commandSendMs,
      &g_times.m_answerReadMs,       &g_times.m_streamWaitMs,       &g_times.m_abortWaitMs,
      &g_times.m_vendorRequestMs,    &g_times.m_eepromReadMs,       &g_times.m_reopenDelayMs};
  for (unsigned int* l_wait : l_waits) *l_wait = scaled(*l_wait, i_scale);
}

}  // namespace

const BDS_CabletTimes& BDS_Cablet_Times() {
  std::lock_guard<std::mutex> l_lock(g_m_lock);
  if (!g_b_loaded) {
    g_b_loaded = true;
    const char* l_text = getenv("DRAVIK_CABLET_TIME_SCALE");
    char* l_end = nullptr;
    const double l_scale = l_text ? strtod(l_text, &l_end) : 1.0;
    // The whole text must be a number above 0 and at most 1; "0.5x" leaves the defaults.
    if (l_text && l_end != l_text && *l_end == '\0' && l_scale > 0.0 && l_scale <= 1.0)
      applyScale(l_scale);
  }
  return g_times;
}

void BDS_Cablet_SetTimeScale(double i_scale) {
  // Written as a negation so that NaN is rejected too.
  if (!(i_scale > 0.0)) return;
  std::lock_guard<std::mutex> l_lock(g_m_lock);
  g_b_loaded = true;
  applyScale(i_scale);
}
