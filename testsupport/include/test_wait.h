// Waiting in tests: for a condition, with a deadline on the clock, so that a loaded machine
// makes a test slower, never different.
#pragma once
#include <sys/types.h>

#include <functional>

namespace dravik_test {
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
