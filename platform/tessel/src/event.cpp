// Named events of this process, one by one and as Halcore's per-device arrays.
#include "acquire.h"

#include <stdlib.h>

#include <memory>

using namespace tessel;

namespace {

// Bounds an array request; Halcore asks for 2 per device.
constexpr int g_i_maxArraySlots = 4096;

// Requires the table lock, so that no other thread can add the same name between the lookup and
// addNamed. For an existing name the caller gets a further handle to that event, and both state
// arguments are ignored. A null or empty name skips the lookup and makes a new event.
HANDLE createEventLocked(int i_initialState, int i_manualReset, const char* i_name) {
  const std::string l_name = i_name ? i_name : "";
  if (!l_name.empty()) {
    if (ObjectPtr l_existing = findNamed(Kind::Event, l_name)) return addHandle(l_existing);
  }
  auto l_event = std::make_shared<Object>();
  l_event->m_kind = Kind::Event;
  l_event->m_name = l_name;
  l_event->m_manualReset = i_manualReset != 0;
  l_event->m_signalled = i_initialState != 0;
  HANDLE l_handle = addHandle(l_event);
  // Registered only once a handle exists, so a failure leaves no name behind for an event that
  // nobody could close.
  if (l_handle) addNamed(l_event);
  return l_handle;
}

int setState(HANDLE i_event, bool i_signalled) {
  auto l_guard = lockTable();
  ObjectPtr l_event = resolve(i_event);
  if (!l_event || l_event->m_kind != Kind::Event) return 0;
  l_event->m_signalled = i_signalled;
  // Waiters on different objects share this one condition, so all are woken and each tries its own
  // object again; an auto-reset event then goes to the first taker.
  if (i_signalled) tableChanged().notify_all();
  return 1;
}

}  // namespace

extern "C" TESSEL_API void createWindowsEvent(HANDLE* o_handle, int i_initialState,
                                              int i_manualReset, const char* i_name) {
  if (!o_handle) return;
  auto l_guard = lockTable();
  *o_handle = createEventLocked(i_initialState, i_manualReset, i_name);
}

extern "C" TESSEL_API void createWindowsEventsArray(HANDLE** o_array, int i_count) {
  if (!o_array) return;
  *o_array = nullptr;
  // A refused count, such as 0 or 4097, leaves the caller with a null array.
  if (i_count <= 0 || i_count > g_i_maxArraySlots) return;
  HANDLE* l_array = static_cast<HANDLE*>(calloc(static_cast<size_t>(i_count), sizeof(HANDLE)));
  if (!l_array) return;
  auto l_guard = lockTable();
  // Records the count under the array's address, where the later calls look up its bounds.
  addArray(l_array, i_count);
  *o_array = l_array;
}

// The slot index is checked against the count the array was made with: a wrong index or an
// array that did not come from createWindowsEventsArray changes nothing.
extern "C" TESSEL_API void createWindowsEventMult(int i_index, const char* i_name, int i_flag,
                                                  HANDLE* i_array) {
  auto l_guard = lockTable();
  if (i_index < 0 || i_index >= arrayCount(i_array)) return;
  bool l_found = false;
  // Closes the slot's former event first. If that was its last handle, the name is free again, and
  // the same name then gets a fresh, unsignalled event.
  if (ObjectPtr l_old = removeHandle(i_array[i_index], &l_found)) retireObject(*l_old);
  i_array[i_index] = createEventLocked(0, i_flag == 1, i_name);
}

extern "C" TESSEL_API void closeWindowsEventsArray(HANDLE** io_array) {
  if (!io_array || !*io_array) return;
  HANDLE* l_array = *io_array;
  {
    auto l_guard = lockTable();
    const int l_count = arrayCount(l_array);
    // An array without a record is neither freed nor cleared.
    if (l_count == 0) return;
    for (int l_i = 0; l_i < l_count; ++l_i) {
      bool l_found = false;
      if (ObjectPtr l_last = removeHandle(l_array[l_i], &l_found)) retireObject(*l_last);
    }
    // The record goes before the memory: once freed, the address may be handed out for a new
    // array, whose record must not be lost.
    removeArray(l_array);
  }
  free(l_array);
  *io_array = nullptr;
}

extern "C" TESSEL_API int SetEvent(HANDLE i_event) { return setState(i_event, true); }

extern "C" TESSEL_API int ResetEvent(HANDLE i_event) { return setState(i_event, false); }
