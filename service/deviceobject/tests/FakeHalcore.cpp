/*
 * Plays Halcore for the tests: BDS functions note their calls in g_state and, as a rule, answer
 * with a queued result or 0. The functions in namespace fake are the test's side: they queue
 * results, hold calls back, read the call list and fire the callbacks that were registered.
 * g_mutex guards g_state, and calls that block sleep on g_changed until a fake function wakes
 * them. A detection without a queued result waits for completeDetection or for a live callback
 * that answers AA_STOP_DTPR. Results have to be queued before the call they are meant for.
 */
#include "FakeHalcore.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

namespace {

struct State {
  // Keyed by function name, first in, first out.
  std::map<std::string, std::deque<int>> m_results;
  std::deque<int> m_fingerCounts;
  std::vector<fake::Call> m_calls;
  int m_plugStatus = 1;
  bool m_fingerFiltering = false;
  uint32_t m_width = 1600;
  uint32_t m_height = 1500;
  bool m_holdOpen = false;
  bool m_holdCalibration = false;
  BDS_LiveProcessCallback m_live = nullptr;
  BDS_DeviceEventCallback m_removal = nullptr;
  BDS_DeviceEventCallback m_arrival = nullptr;
  void* m_context = nullptr;
  bool m_detectionWaiting = false;
  // Done and stopped outlive the call that sets them: a detection that starts later finds the
  // flag, ends at once and clears it.
  bool m_detectionDone = false;
  bool m_detectionStopped = false;
  int m_detectionResult = 0;
  int m_detectionFingers = 0;
};

std::mutex g_mutex;
std::condition_variable g_changed;
State g_state;

// Notes the call and takes the next result queued for i_name, or 0 when there is none: after
// queueing -96001 the first call fails and the second returns 0. Callers pass __func__, so the
// names in queueResults must match the functions exactly. It locks g_mutex itself and must be
// called without it.
int record(const char* i_name, long long i_a = 0, long long i_b = 0, long long i_c = 0) {
  std::lock_guard<std::mutex> l_lock(g_mutex);
  g_state.m_calls.push_back({i_name, i_a, i_b, i_c});
  std::deque<int>& l_queue = g_state.m_results[i_name];
  if (l_queue.empty()) {
    return 0;
  }
  int l_result = l_queue.front();
  l_queue.pop_front();
  return l_result;
}

// Allocates with malloc because BDS_FreeMemoryOfImage releases with free. An empty size still asks
// for 1 byte, so that a 0 x 0 image has a pointer too.
void deliverImage(BDS_Image* o_image) {
  std::lock_guard<std::mutex> l_lock(g_mutex);
  memset(o_image, 0, sizeof(*o_image));
  o_image->m_width = g_state.m_width;
  o_image->m_height = g_state.m_height;
  size_t l_size = static_cast<size_t>(g_state.m_width) * g_state.m_height;
  o_image->m_imageData = static_cast<unsigned char*>(malloc(l_size == 0 ? 1 : l_size));
  memset(o_image->m_imageData, 200, l_size);
}

// The member pointer lets one function serve both hold flags. The wait gives up g_mutex while it
// sleeps, so holdOpen(false) can get in and clear the flag.
void waitWhile(bool State::*i_flag) {
  std::unique_lock<std::mutex> l_lock(g_mutex);
  g_changed.wait(l_lock, [&] { return !(g_state.*i_flag); });
}

}  // namespace

namespace fake {

// Puts the defaults back and drops the callbacks, but wakes no one: no Halcore call may be blocked
// at this time.
void reset() {
  std::lock_guard<std::mutex> l_lock(g_mutex);
  g_state = State();
}

// Drops queued results and finger counts along with the call list; callbacks, holds and the image
// size stay.
void clearCalls() {
  std::lock_guard<std::mutex> l_lock(g_mutex);
  g_state.m_calls.clear();
  g_state.m_results.clear();
  g_state.m_fingerCounts.clear();
}

void queueResults(const std::string& i_function, const std::vector<int>& i_results) {
  std::lock_guard<std::mutex> l_lock(g_mutex);
  for (int l_result : i_results) {
    g_state.m_results[i_function].push_back(l_result);
  }
}

// A count is used by a detection with a queued result; without one that detection reports 0
// fingers.
void queueFingerCounts(const std::vector<int>& i_counts) {
  std::lock_guard<std::mutex> l_lock(g_mutex);
  for (int l_count : i_counts) {
    g_state.m_fingerCounts.push_back(l_count);
  }
}

void setPlugStatus(int i_status) {
  std::lock_guard<std::mutex> l_lock(g_mutex);
  g_state.m_plugStatus = i_status;
}

void setFingerFiltering(bool i_on) {
  std::lock_guard<std::mutex> l_lock(g_mutex);
  g_state.m_fingerFiltering = i_on;
}

void setCapturedSize(uint32_t i_width, uint32_t i_height) {
  std::lock_guard<std::mutex> l_lock(g_mutex);
  g_state.m_width = i_width;
  g_state.m_height = i_height;
}

// Holding stops openings that have not yet passed the wait; releasing wakes those that sleep
// there.
void holdOpen(bool i_hold) {
  std::lock_guard<std::mutex> l_lock(g_mutex);
  g_state.m_holdOpen = i_hold;
  g_changed.notify_all();
}

void holdCalibration(bool i_hold) {
  std::lock_guard<std::mutex> l_lock(g_mutex);
  g_state.m_holdCalibration = i_hold;
  g_changed.notify_all();
}

std::vector<Call> calls(const std::string& i_function) {
  std::lock_guard<std::mutex> l_lock(g_mutex);
  std::vector<Call> l_found;
  for (const Call& l_call : g_state.m_calls) {
    if (l_call.m_name == i_function) {
      l_found.push_back(l_call);
    }
  }
  return l_found;
}

int count(const std::string& i_function) { return static_cast<int>(calls(i_function).size()); }

std::vector<std::string> callNames() {
  std::lock_guard<std::mutex> l_lock(g_mutex);
  std::vector<std::string> l_names;
  for (const Call& l_call : g_state.m_calls) {
    l_names.push_back(l_call.m_name);
  }
  return l_names;
}

void fireArrival() {
  BDS_DeviceEventCallback l_callback;
  {
    // The callback is copied out and called without the lock, because it may call BDS functions
    // that take g_mutex, which is not recursive.
    std::lock_guard<std::mutex> l_lock(g_mutex);
    l_callback = g_state.m_arrival;
  }
  if (l_callback != nullptr) {
    l_callback(0, nullptr);
  }
}

void fireRemoval() {
  BDS_DeviceEventCallback l_callback;
  {
    std::lock_guard<std::mutex> l_lock(g_mutex);
    l_callback = g_state.m_removal;
  }
  if (l_callback != nullptr) {
    l_callback(0, nullptr);
  }
}

unsigned char fireLive(const BDS_Image* i_image, const BDS_PresenceDetectionResult* i_detection) {
  BDS_LiveProcessCallback l_callback;
  void* l_context;
  {
    std::lock_guard<std::mutex> l_lock(g_mutex);
    l_callback = g_state.m_live;
    l_context = g_state.m_context;
  }
  BDS_Image l_image = *i_image;
  BDS_LiveProcessInfo l_info;
  memset(&l_info, 0, sizeof(l_info));
  // Stores the address of the result, not the result, from byte 1 on. That place may not be
  // aligned for a pointer, hence memcpy. A null i_detection is stored as a null address.
  memcpy(&l_info.m_bytes[1], &i_detection, sizeof(i_detection));
  unsigned char l_action = AA_NONE;
  if (l_callback != nullptr) {
    l_callback(0, &l_image, &l_info, &l_action, l_context);
  }
  if (l_action == AA_STOP_DTPR) {
    std::lock_guard<std::mutex> l_lock(g_mutex);
    g_state.m_detectionStopped = true;
    g_changed.notify_all();
  }
  return l_action;
}

void completeDetection(int i_result, int i_fingers) {
  std::lock_guard<std::mutex> l_lock(g_mutex);
  g_state.m_detectionDone = true;
  g_state.m_detectionResult = i_result;
  g_state.m_detectionFingers = i_fingers;
  g_changed.notify_all();
}

bool detectionWaiting() {
  std::lock_guard<std::mutex> l_lock(g_mutex);
  return g_state.m_detectionWaiting;
}

}  // namespace fake

BDS_API int BDS_DefineDeviceNotificationProcess(int i_handle, BDS_DeviceEventCallback i_removal,
                                                BDS_DeviceEventCallback i_arrival) {
  {
    std::lock_guard<std::mutex> l_lock(g_mutex);
    g_state.m_removal = i_removal;
    g_state.m_arrival = i_arrival;
  }
  return record(__func__, i_handle);
}

BDS_API int BDS_IsDeviceConnected(int i_deviceIndex) {
  // Recorded for the call list; the answer comes from setPlugStatus, and a queued result is taken
  // but not returned.
  record(__func__, i_deviceIndex);
  std::lock_guard<std::mutex> l_lock(g_mutex);
  return g_state.m_plugStatus;
}

BDS_API int BDS_OpenDeviceStandBy(int i_deviceIndex, int* o_handle, void* i_userContext) {
  // Waits before the call is recorded, so count() does not include an opening that is still held.
  waitWhile(&State::m_holdOpen);
  {
    std::lock_guard<std::mutex> l_lock(g_mutex);
    // Kept for fireLive, which passes it back as the callback's context.
    g_state.m_context = i_userContext;
  }
  int l_result = record(__func__, i_deviceIndex);
  if (l_result == 0) {
    *o_handle = 0;
  }
  return l_result;
}

BDS_API int BDS_CloseDeviceStandBy(int i_handle) { return record(__func__, i_handle); }
BDS_API int BDS_CloseUnpluggedDevice(int i_handle) { return record(__func__, i_handle); }

BDS_API int BDS_GetBiometricDeviceDescriptor(int i_deviceIndex,
                                             BDS_BiometricDeviceDescriptor* o_descriptor) {
  int l_result = record(__func__, i_deviceIndex);
  if (l_result == 0) {
    // Filled to the end without a terminator: the reader must stay inside the field.
    memset(o_descriptor->m_serialNumber, 'S', sizeof(o_descriptor->m_serialNumber));
    memcpy(o_descriptor->m_serialNumber, "FAKE-", 5);
  }
  return l_result;
}

BDS_API int BDS_DefineLiveProcess(int i_handle, BDS_LiveProcessCallback i_callback) {
  {
    std::lock_guard<std::mutex> l_lock(g_mutex);
    g_state.m_live = i_callback;
  }
  return record(__func__, i_handle);
}

BDS_API int BDS_SetParametersForLiveMode(int i_handle, int i_samplingMode) {
  return record(__func__, i_handle, i_samplingMode);
}

BDS_API int BDS_SetParametersForDirectMode(int i_handle, int i_samplingMode) {
  return record(__func__, i_handle, i_samplingMode);
}

BDS_API int BDS_SetParametersForDetectionMode(int i_handle, int i_detectionMode,
                                              int i_numberOfFingers) {
  (void)i_handle;
  // The handle is left out, so a call shows the detection mode first and the finger count second.
  return record(__func__, i_detectionMode, i_numberOfFingers);
}

BDS_API int BDS_SetProcessParameters(int i_handle, const BDS_ProcessParameters* i_parameters) {
  (void)i_handle;
  return record(__func__, i_parameters->m_backgroundCancellation, i_parameters->m_flareCancellation,
                i_parameters->m_acquisitionAreaType);
}

BDS_API bool BDS_IsFingerFilteringActivated(int i_handle) {
  record(__func__, i_handle);
  std::lock_guard<std::mutex> l_lock(g_mutex);
  return g_state.m_fingerFiltering;
}

BDS_API int BDS_StartAcq(int i_handle) { return record(__func__, i_handle); }
BDS_API int BDS_StopAcq(int i_handle) { return record(__func__, i_handle); }

BDS_API int BDS_SetLedState(int i_handle, unsigned int i_ledIndex, unsigned int i_ledState) {
  (void)i_handle;
  return record(__func__, i_ledIndex, i_ledState);
}

BDS_API int BDS_SetBuzzer(int i_handle, unsigned short i_frequencyHz, unsigned short i_durationMs) {
  (void)i_handle;
  return record(__func__, i_frequencyHz, i_durationMs);
}

BDS_API int BDS_GetDetectedImage(int i_handle, int i_timeoutMs, BDS_Image* o_image,
                                 BDS_PresenceDetectionResult* o_result, int* o_fingers) {
  (void)i_handle;
  (void)o_result;
  bool l_scripted;
  {
    std::lock_guard<std::mutex> l_lock(g_mutex);
    // Looked up before record(), which takes the result off the queue.
    l_scripted = !g_state.m_results["BDS_GetDetectedImage"].empty();
  }
  int l_result = record(__func__, i_timeoutMs);
  int l_fingers = 0;
  if (l_scripted) {
    std::lock_guard<std::mutex> l_lock(g_mutex);
    if (!g_state.m_fingerCounts.empty()) {
      l_fingers = g_state.m_fingerCounts.front();
      g_state.m_fingerCounts.pop_front();
    }
  } else {
    std::unique_lock<std::mutex> l_lock(g_mutex);
    g_state.m_detectionWaiting = true;
    g_changed.wait(l_lock, [] { return g_state.m_detectionDone || g_state.m_detectionStopped; });
    g_state.m_detectionWaiting = false;
    // A stop wins over a completion when both are set, and reports 0 fingers.
    l_result = g_state.m_detectionStopped ? RC_STOP_DTPR_BY_USER : g_state.m_detectionResult;
    l_fingers = g_state.m_detectionStopped ? 0 : g_state.m_detectionFingers;
    g_state.m_detectionDone = false;
    g_state.m_detectionStopped = false;
  }
  *o_fingers = l_fingers;
  // An image is handed over on success alone; after a failure o_image stays as it was.
  if (l_result == 0) {
    deliverImage(o_image);
  }
  return l_result;
}

BDS_API int BDS_GetDirectImage(int i_handle, unsigned int i_timeoutMs, BDS_Image* o_image) {
  (void)i_handle;
  int l_result = record(__func__, i_timeoutMs);
  if (l_result == 0) {
    deliverImage(o_image);
  }
  return l_result;
}

BDS_API int BDS_FreeMemoryOfImage(BDS_Image* io_image) {
  record(__func__);
  free(io_image->m_imageData);
  // Cleared so that a second call frees null, which does nothing. A queued result is not returned
  // here.
  io_image->m_imageData = nullptr;
  return 0;
}

BDS_API int BDS_CalibrateDeviceForExploitation(int i_handle) {
  // Held before recording, like BDS_OpenDeviceStandBy.
  waitWhile(&State::m_holdCalibration);
  return record(__func__, i_handle);
}

BDS_API int BDS_ProcessBitmap(const unsigned char* i_source, int i_width, int i_height,
                              unsigned char* o_destination) {
  int l_result = record(__func__, i_width, i_height, i_source != nullptr);
  if (l_result == 0) {
    // Writes 800 * 750 = 600000 bytes whatever size is passed in, so the destination must hold
    // that many.
    memset(o_destination, 180, 800 * 750);
  }
  return l_result;
}
