// Sleep and the millisecond tick, both on the monotonic clock.
#include "tessel.h"

#include <errno.h>
#include <time.h>

extern "C" TESSEL_API uint64_t GetTickCount64(void) {
  struct timespec l_now;
  clock_gettime(CLOCK_MONOTONIC, &l_now);
  return static_cast<uint64_t>(l_now.tv_sec) * 1000u +
         static_cast<uint64_t>(l_now.tv_nsec) / 1000000u;
}

// INFINITE becomes one-day sleeps repeated without end. After a signal, nanosleep has left the
// unslept rest in l_request, so the loop sleeps just that. For example, 1500 is split into 1 s and
// 500000000 ns.
extern "C" TESSEL_API void Sleep(uint32_t i_milliseconds) {
  const bool l_forever = i_milliseconds == INFINITE;
  struct timespec l_left = {static_cast<time_t>(l_forever ? 86400u : i_milliseconds / 1000u),
                            l_forever ? 0L : static_cast<long>(i_milliseconds % 1000u) * 1000000L};
  for (;;) {
    struct timespec l_request = l_left;
    while (nanosleep(&l_request, &l_request) != 0 && errno == EINTR) {
    }
    if (!l_forever) return;
  }
}
