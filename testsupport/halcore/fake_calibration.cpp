/*
 * Answers calibration calls from a queue of scripted results and, once that is empty, from the
 * state of the fake device. The queue, the callback and the call count are shared under one lock,
 * so a test may change them while another thread calibrates.
 */
#include "fake_calibration.h"

#include <deque>
#include <mutex>

#include "BDS_Devices.h"
#include "BDS_Halcore.h"

namespace {
std::mutex g_s_lock;
std::deque<int> g_s_results;
std::function<void()> g_f_during;
int g_i_calls = 0;
}  // namespace

namespace fake_calibration {
void script(const std::vector<int>& i_results) {
  std::lock_guard<std::mutex> l_lock(g_s_lock);
  g_s_results.assign(i_results.begin(), i_results.end());
}

void whileCalibrating(const std::function<void()>& i_during) {
  std::lock_guard<std::mutex> l_lock(g_s_lock);
  g_f_during = i_during;
}

int calls() {
  std::lock_guard<std::mutex> l_lock(g_s_lock);
  return g_i_calls;
}

void reset() {
  std::lock_guard<std::mutex> l_lock(g_s_lock);
  g_s_results.clear();
  g_f_during = nullptr;
  g_i_calls = 0;
}
}  // namespace fake_calibration

BDS_API int BDS_CalibrateDeviceForExploitation(int i_handle) {
  std::function<void()> l_during;
  {
    std::lock_guard<std::mutex> l_lock(g_s_lock);
    g_i_calls++;
    l_during = g_f_during;
  }
  // Called without the lock, so the callback may itself use script() or calls(); a result it
  // scripts can already answer this call.
  if (l_during) l_during();
  std::lock_guard<std::mutex> l_lock(g_s_lock);
  if (!g_s_results.empty()) {
    const int l_result = g_s_results.front();
    g_s_results.pop_front();
    return l_result;
  }
  if (BDS_CheckDeviceState(i_handle, BD_OPEN) != RC_OK) return RC_INVALID_DEVICE_HANDLE;
  return BDS_GetProcessData(i_handle)->m_setup.m_manufacturingMarker == BDS_MANUFACTURED
             ? RC_OK
             : RC_DEVICE_NOT_MANUFACTURED;
}
