/*
 * Keeps one registered calibration context per device and counts its holders, so that the
 * calibrating call and the frame callback can finish in either order. Create registers the context
 * with the call as first holder, Enter adds the callback, and the last Leave frees it. The call
 * must Detach before its own Leave, or the registry would keep a pointer to freed memory.
 */
#include "BDS_CalibrationContext.h"

#include <mutex>
#include <string.h>

#include "BDS_DeviceSession.h"
#include "BDS_ImageCounters.h"

namespace {
// The registry of running calibrations and their hand-over flags; a leaf lock, taken under
// "DeviceMutex" or alone, with nothing taken under it.
std::mutex g_m_contexts;
BDS_CalibrationContext* g_p_registered[BDS_MAX_DEVICES] = {};

// Needs g_m_contexts held. With a frame in progress the count is 2; if the call leaves first it
// drops to 1, and the callback's Leave frees.
void BDS_ReleaseLocked(BDS_CalibrationContext* io_context) {
  if (--io_context->m_holders > 0) return;
  delete[] io_context->m_sums;
  BDS_imageRelease(io_context->m_average.m_imageData);
  delete io_context;
}
}  // namespace

BDS_CalibrationContext* BDS_CalibrationContextCreate(int i_handle) {
  if (i_handle < 0 || i_handle >= BDS_MAX_DEVICES) return nullptr;
  BDS_CalibrationContext* l_context = new (std::nothrow) BDS_CalibrationContext;
  if (!l_context) return nullptr;
  l_context->m_state = BDS_CALIBRATION_START;
  l_context->m_callbackEvent = nullptr;
  l_context->m_interfaceEvent = nullptr;
  l_context->m_framesAdded = 0;
  l_context->m_sums = nullptr;
  memset(&l_context->m_average, 0, sizeof l_context->m_average);
  l_context->m_handle = i_handle;
  l_context->m_holders = 1;
  l_context->m_callEnded = false;
  // Registered last, since a callback may pick the context up at once.
  std::lock_guard<std::mutex> l_lock(g_m_contexts);
  g_p_registered[i_handle] = l_context;
  return l_context;
}

BDS_CalibrationContext* BDS_CalibrationContextEnter(int i_handle) {
  if (i_handle < 0 || i_handle >= BDS_MAX_DEVICES) return nullptr;
  std::lock_guard<std::mutex> l_lock(g_m_contexts);
  BDS_CalibrationContext* l_context = g_p_registered[i_handle];
  if (l_context) l_context->m_holders++;
  return l_context;
}

bool BDS_CalibrationCallEnded(BDS_CalibrationContext* i_context) {
  std::lock_guard<std::mutex> l_lock(g_m_contexts);
  return i_context->m_callEnded;
}

void BDS_CalibrationSetDeviceState(BDS_CalibrationContext* i_context, int* io_deviceState,
                                   int i_value) {
  std::lock_guard<std::mutex> l_lock(g_m_contexts);
  // Test and write share Detach's lock, so no late frame can change the device state after Detach.
  if (!i_context->m_callEnded) *io_deviceState = i_value;
}

void BDS_CalibrationContextLeave(BDS_CalibrationContext* io_context) {
  std::lock_guard<std::mutex> l_lock(g_m_contexts);
  BDS_ReleaseLocked(io_context);
}

void BDS_CalibrationContextDetach(BDS_CalibrationContext* io_context) {
  std::lock_guard<std::mutex> l_lock(g_m_contexts);
  // A later Create may have taken the slot; its entry must stay.
  if (g_p_registered[io_context->m_handle] == io_context)
    g_p_registered[io_context->m_handle] = nullptr;
  io_context->m_callEnded = true;
}
