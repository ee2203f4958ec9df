// Waiting in tests: for a condition, with a deadline on the clock, so that a loaded machine
// makes a test slower, never different.
#pragma once
#include <sys/types.h>

#include <functional>

// ASan and TSan make the code several times slower: tests pace their input or widen their
// deadlines by it.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define DRAVIK_TEST_INSTRUMENTED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define DRAVIK_TEST_INSTRUMENTED 1
#endif
#endif

namespace dravik_test {
#ifdef DRAVIK_TEST_INSTRUMENTED
constexpr bool g_b_instrumented = true;
#else
constexpr bool g_b_instrumented = false;
#endif

// Polls i_condition every millisecond until it holds, for at most i_ms; its last value.
bool eventually(const std::function<bool()>& i_condition, int i_ms = 10000);

// The kernel's id of the calling thread, for threadAsleep().
pid_t threadId();
// Whether thread i_thread of this process sleeps in the kernel (blocked on a lock, a condition
// or a descriptor): how a test knows that another thread has reached the blocking call it
// was started for.
bool threadAsleep(pid_t i_thread);
// The threads this process has now.
int threadCount();
}  // namespace dravik_test
