/*
 * Keeps one process-wide set of waits behind a mutex and hands out copies of it. The first request
 * fills the set from the environment and later ones reuse it, so a changed variable has no effect
 * until a reload. Both entry points take the lock before they load or copy.
 */
#include "BDS_SdkTiming.h"

#include <stdlib.h>

#include <mutex>

namespace {

// Values stand in the order of the struct's fields. They are both the defaults and the upper
// limits.
const BDS_SdkTimes kTimes = {200, 2000, 10000, 500, 100, 200, 100, 15000, 5000, 5000, false};

std::mutex g_m_lock;
BDS_SdkTimes g_times = kTimes;
bool g_b_loaded = false;

// The wait of i_name: its default unless the variable holds a shorter plain number.
uint32_t shortened(const char* i_name, uint32_t i_defaultMs) {
  const char* l_value = getenv(i_name);
  if (!l_value || !*l_value) return i_defaultMs;
  char* l_end = nullptr;
  unsigned long l_ms = strtoul(l_value, &l_end, 10);
  // For a default of 200, "50" gives 50 and "0" gives 0, while "50ms" stops at the m and "300" is
  // too long, so both give 200. "-1" wraps to a huge number and also falls back.
  if (*l_end != '\0' || l_ms > i_defaultMs) return i_defaultMs;
  return static_cast<uint32_t>(l_ms);
}

// The caller must hold g_m_lock. Limits come from kTimes, not from the current values, so a reload
// can lengthen a wait that was shortened earlier.
void load() {
  g_times.m_openSettleMs = shortened("DRAVIK_TEST_OPEN_SETTLE_MS", kTimes.m_openSettleMs);
  g_times.m_extractionStartMs =
      shortened("DRAVIK_TEST_EXTRACTION_START_MS", kTimes.m_extractionStartMs);
  g_times.m_openMutexWaitMs = shortened("DRAVIK_TEST_OPEN_MUTEX_WAIT_MS", kTimes.m_openMutexWaitMs);
  g_times.m_selectModePauseMs =
      shortened("DRAVIK_TEST_SELECT_MODE_PAUSE_MS", kTimes.m_selectModePauseMs);
  g_times.m_brokenMarginMs = shortened("DRAVIK_TEST_BROKEN_MARGIN_MS", kTimes.m_brokenMarginMs);
  g_times.m_plugPollMs = shortened("DRAVIK_TEST_PLUG_POLL_MS", kTimes.m_plugPollMs);
  g_times.m_autotestStartMs = shortened("DRAVIK_TEST_AUTOTEST_START_MS", kTimes.m_autotestStartMs);
  g_times.m_calibrationTimeoutMs =
      shortened("DRAVIK_TEST_CALIBRATION_TIMEOUT_MS", kTimes.m_calibrationTimeoutMs);
  g_times.m_calibrationHandshakeMs =
      shortened("DRAVIK_TEST_CALIBRATION_HANDSHAKE_MS", kTimes.m_calibrationHandshakeMs);
  g_times.m_manufacturingCaptureMs =
      shortened("DRAVIK_TEST_MANUFACTURING_CAPTURE_MS", kTimes.m_manufacturingCaptureMs);
  const char* l_besideOnly = getenv("DRAVIK_TEST_PLUGINS_BESIDE_ONLY");
  g_times.m_pluginsBesideOnly = l_besideOnly && *l_besideOnly;
  g_b_loaded = true;
}

}  // namespace

BDS_SdkTimes BDS_Sdk_Times() {
  std::lock_guard<std::mutex> l_lock(g_m_lock);
  if (!g_b_loaded) load();
  return g_times;
}

void BDS_Sdk_ReloadTimes() {
  std::lock_guard<std::mutex> l_lock(g_m_lock);
  load();
}
