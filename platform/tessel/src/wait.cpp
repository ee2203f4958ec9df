// Waits on one object or on any of several.
#include "acquire.h"

#include <chrono>
#include <vector>

using namespace tessel;

namespace {

// A mutex held by another process shows no change here, so its lock file is polled.
constexpr std::chrono::milliseconds g_polling{2};

// Tries the objects in turn and sleeps between rounds until one is taken, one fails or the time is
// up. The caller passes the table lock held; it is given up only during the sleeps.
uint32_t waitAny(const std::vector<ObjectPtr>& i_objects, uint32_t i_milliseconds,
                 std::unique_lock<std::mutex>& io_guard) {
  using Clock = std::chrono::steady_clock;
  const bool l_forever = i_milliseconds == INFINITE;
  const Clock::time_point l_deadline = Clock::now() + std::chrono::milliseconds(i_milliseconds);
  const uint64_t l_thread = currentThread();
  for (;;) {
    bool l_busy = false;
    // The lowest index that can be taken wins, and the objects after it are not tried, so their
    // signals remain for later waits.
    for (size_t l_i = 0; l_i < i_objects.size(); ++l_i) {
      switch (tryTake(*i_objects[l_i], l_thread)) {
        case Take::Taken: return WAIT_OBJECT_0 + static_cast<uint32_t>(l_i);
        case Take::TakenAbandoned: return WAIT_ABANDONED + static_cast<uint32_t>(l_i);
        case Take::Failed: return WAIT_FAILED;
        // This break leaves only the switch: a later object may still be free, so the round goes
        // on.
        case Take::Busy: l_busy = true; break;
        case Take::NotYet: break;
      }
    }
    const Clock::time_point l_now = Clock::now();
    // The time is checked after a full round, so a wait of 0 milliseconds still tries each object
    // once.
    if (!l_forever && l_now >= l_deadline) return WAIT_TIMEOUT;
    if (l_busy) {
      Clock::time_point l_wake = l_now + g_polling;
      // With 1 ms left the sleep lasts 1 ms, not the 2 ms of the polling step.
      if (!l_forever && l_deadline < l_wake) l_wake = l_deadline;
      // A wake-up proves nothing by itself, whether it comes from a notify, the clock or no cause
      // at all; the next round decides.
      tableChanged().wait_until(io_guard, l_wake);
    } else if (l_forever) {
      tableChanged().wait(io_guard);
    } else {
      tableChanged().wait_until(io_guard, l_deadline);
    }
  }
}

}  // namespace

extern "C" TESSEL_API uint32_t WaitForMultipleObjects(uint32_t i_count, const HANDLE* i_handles,
                                                      int i_waitAll, uint32_t i_milliseconds) {
  if (i_waitAll || i_count == 0 || i_count > MAXIMUM_WAIT_OBJECTS || !i_handles) return WAIT_FAILED;
  auto l_guard = lockTable();
  // These references keep the objects alive while the wait has released the lock and another
  // thread may close their handles.
  std::vector<ObjectPtr> l_objects;
  l_objects.reserve(i_count);
  for (uint32_t l_i = 0; l_i < i_count; ++l_i) {
    ObjectPtr l_object = resolve(i_handles[l_i]);
    // One bad handle fails the whole call before any object is taken.
    if (!l_object) return WAIT_FAILED;
    l_objects.push_back(std::move(l_object));
  }
  return waitAny(l_objects, i_milliseconds, l_guard);
}

extern "C" TESSEL_API uint32_t WaitForSingleObject(HANDLE i_handle, uint32_t i_milliseconds) {
  return WaitForMultipleObjects(1, &i_handle, 0, i_milliseconds);
}
