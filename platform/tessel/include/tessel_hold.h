// C++ owners over Tessel's objects: a handle that closes itself, a named mutex that clang's
// thread-safety analysis knows as a capability, and a scoped hold of such a mutex.
//
// A hold is taken with a wait; WAIT_ABANDONED (the last owner died holding it) counts as taken,
// a time-out or a failed wait does not. The analysis treats the hold as taken from its
// construction on: code that may go on after a failed wait checks taken() first.
#pragma once

#include "tessel.h"

#if defined(__clang__)
#define TESSEL_TSA(x) __attribute__((x))
#else
#define TESSEL_TSA(x)
#endif
#define TESSEL_CAPABILITY(x) TESSEL_TSA(capability(x))
#define TESSEL_SCOPED_CAPABILITY TESSEL_TSA(scoped_lockable)
#define TESSEL_GUARDED_BY(x) TESSEL_TSA(guarded_by(x))
#define TESSEL_PT_GUARDED_BY(x) TESSEL_TSA(pt_guarded_by(x))
#define TESSEL_ACQUIRE(...) TESSEL_TSA(acquire_capability(__VA_ARGS__))
#define TESSEL_RELEASE(...) TESSEL_TSA(release_capability(__VA_ARGS__))
#define TESSEL_REQUIRES(...) TESSEL_TSA(requires_capability(__VA_ARGS__))
#define TESSEL_EXCLUDES(...) TESSEL_TSA(locks_excluded(__VA_ARGS__))
#define TESSEL_RETURN_CAPABILITY(x) TESSEL_TSA(lock_returned(x))
#define TESSEL_NO_THREAD_SAFETY_ANALYSIS TESSEL_TSA(no_thread_safety_analysis)

namespace tessel {

// Owns one Tessel handle (mutex or event) and closes it at the end of its life.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE i_handle) : m_handle(i_handle) {}
  ~Handle() { reset(); }
  Handle(Handle&& io_other) noexcept : m_handle(io_other.release()) {}
  Handle& operator=(Handle&& io_other) noexcept {
    if (this != &io_other) reset(io_other.release());
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE get() const { return m_handle; }
  explicit operator bool() const { return m_handle != nullptr; }
  // Gives the handle up without closing it.
  HANDLE release() {
    HANDLE l_handle = m_handle;
    m_handle = nullptr;
    return l_handle;
  }
  // Closes the handle held, if any, and keeps i_handle instead.
  void reset(HANDLE i_handle = nullptr) {
    if (m_handle != nullptr) CloseHandle(m_handle);
    m_handle = i_handle;
  }

 private:
  HANDLE m_handle = nullptr;
};

// A new event (named, process-local), owned by the Handle returned; an empty Handle when
// Tessel cannot make it.
inline Handle makeEvent(bool i_initialState, bool i_manualReset, const char* i_name) {
  HANDLE l_event = nullptr;
  createWindowsEvent(&l_event, i_initialState ? 1 : 0, i_manualReset ? 1 : 0, i_name);
  return Handle(l_event);
}

// A named mutex (recursive, owned by a thread, shared by name across processes), owned here.
class TESSEL_CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  explicit Mutex(const char* i_name) { open(i_name); }
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // Creates or opens the mutex of that name, closing the one held before. False on failure.
  bool open(const char* i_name) {
    m_handle.reset(CreateMutexWin(0, i_name));
    return static_cast<bool>(m_handle);
  }
  void close() { m_handle.reset(); }
  HANDLE handle() const { return m_handle.get(); }
  explicit operator bool() const { return static_cast<bool>(m_handle); }

 private:
  Handle m_handle;
};

// A hold of a Mutex for the hold's scope, or until release().
class TESSEL_SCOPED_CAPABILITY Hold {
 public:
  explicit Hold(Mutex& i_mutex, uint32_t i_milliseconds = INFINITE) TESSEL_ACQUIRE(i_mutex)
      : m_mutex(i_mutex) {
    take(i_milliseconds);
  }
  ~Hold() TESSEL_RELEASE() {
    if (m_taken) ReleaseMutex(m_mutex.handle());
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

  bool taken() const { return m_taken; }
  // The last wait's result: WAIT_OBJECT_0, WAIT_ABANDONED, WAIT_TIMEOUT or WAIT_FAILED.
  uint32_t waitResult() const { return m_waitResult; }

  void release() TESSEL_RELEASE() {
    if (m_taken) ReleaseMutex(m_mutex.handle());
    m_taken = false;
  }
  // Waits again after a release(); true when the mutex is held again.
  bool retake(uint32_t i_milliseconds = INFINITE) TESSEL_ACQUIRE() {
    if (!m_taken) take(i_milliseconds);
    return m_taken;
  }

 private:
  void take(uint32_t i_milliseconds) {
    m_waitResult = WaitForSingleObject(m_mutex.handle(), i_milliseconds);
    m_taken = m_waitResult == WAIT_OBJECT_0 || m_waitResult == WAIT_ABANDONED;
  }

  Mutex& m_mutex;
  uint32_t m_waitResult = WAIT_FAILED;
  bool m_taken = false;
};

}  // namespace tessel
