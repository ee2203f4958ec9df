/*
 * Waits for the session or stop event of a device and turns the result into a capture outcome. The
 * long wait is cut into slices so that an unplugged device is noticed between them.
 */
#include "BDS_Cablet.h"
#include "BDS_Devices.h"
#include "BDS_SDKGetters.h"

namespace {
const uint32_t g_i_waitSliceMs = 200;
const int g_i_pluggedStatusUnplugged = 2;

BDS_CaptureOutcome BDS_WaitSlice(int i_handle, uint32_t i_timeoutMs) {
  HANDLE* l_events = BDS_GetProcessData(i_handle)->m_setup.m_events;
  if (!l_events) return BDS_OUTCOME_FAILED;
  // Either event ends the wait; if both are set, Windows reports the lower index.
  uint32_t l_result = WaitForMultipleObjects(2, l_events, 0, i_timeoutMs);
  if (l_result == WAIT_OBJECT_0 + BDS_EVENT_SESSION) return BDS_OUTCOME_SESSION;
  if (l_result == WAIT_OBJECT_0 + BDS_EVENT_STOP_CAPTURE) return BDS_OUTCOME_STOP;
  if (l_result == WAIT_TIMEOUT) return BDS_OUTCOME_TIMEOUT;
  return BDS_OUTCOME_FAILED;
}
}  // namespace

bool BDS_IsUnplugged(int i_handle) {
  return BDS_GetPluggedStatus(BDS_GetDeviceSession(i_handle)->m_deviceIndex) ==
         g_i_pluggedStatusUnplugged;
}

// The deadline is checked only after a full slice, so a 250 ms timeout ends after about 400 ms.
BDS_CaptureOutcome BDS_WaitCapture(int i_handle, uint64_t i_timeoutMs) {
  if (i_timeoutMs == 0) return BDS_OUTCOME_TIMEOUT;
  const uint64_t l_deadline = GetTickCount64() + i_timeoutMs;
  for (;;) {
    BDS_CaptureOutcome l_outcome = BDS_WaitSlice(i_handle, g_i_waitSliceMs);
    if (l_outcome != BDS_OUTCOME_TIMEOUT) return l_outcome;
    if (BDS_IsUnplugged(i_handle)) return BDS_OUTCOME_UNPLUGGED;
    if (GetTickCount64() >= l_deadline) return BDS_OUTCOME_TIMEOUT;
  }
}

// Comparing first keeps the unsigned subtraction from wrapping: with 500 ms allowed, 300 spent
// leave 200 and 600 spent leave 0.
uint64_t BDS_RemainingTimeout(uint64_t i_startMs, uint64_t i_timeoutMs) {
  const uint64_t l_spent = GetTickCount64() - i_startMs;
  return l_spent < i_timeoutMs ? i_timeoutMs - l_spent : 0;
}

BDS_CaptureOutcome BDS_WaitCaptureOnce(int i_handle, uint32_t i_timeoutMs) {
  return BDS_WaitSlice(i_handle, i_timeoutMs);
}
