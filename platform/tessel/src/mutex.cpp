// Named mutexes: creation and release.
#include "acquire.h"
#include "lock_file.h"

#include <memory>

using namespace tessel;

extern "C" TESSEL_API HANDLE CreateMutexWin(int i_initialOwner, const char* i_name) {
  const std::string l_name = i_name ? i_name : "";
  auto l_guard = lockTable();
  if (!l_name.empty()) {
    // A mutex this process already knows by that name only gains a handle. i_initialOwner has no
    // effect then, so the caller has to wait for the mutex to own it.
    if (ObjectPtr l_existing = findNamed(Kind::Mutex, l_name)) return addHandle(l_existing);
  }
  auto l_mutex = std::make_shared<Object>();
  l_mutex->m_kind = Kind::Mutex;
  l_mutex->m_name = l_name;
  if (!l_name.empty()) {
    l_mutex->m_lockPath = lockFilePath(l_name);
    if (l_mutex->m_lockPath.empty()) return nullptr;
    l_mutex->m_lockFd = openLockFile(l_mutex->m_lockPath);
    if (l_mutex->m_lockFd < 0) return nullptr;
  }
  HANDLE l_handle = addHandle(l_mutex);
  if (!l_handle) {
    retireObject(*l_mutex);
    return nullptr;
  }
  // The name is entered only after the handle exists, so a mutex that got no handle cannot be
  // found by later calls.
  addNamed(l_mutex);
  // Another process may hold it: then this call created only our side and owns nothing.
  if (i_initialOwner) tryTake(*l_mutex, currentThread());
  return l_handle;
}

extern "C" TESSEL_API int ReleaseMutex(HANDLE i_mutex) {
  auto l_guard = lockTable();
  ObjectPtr l_mutex = resolve(i_mutex);
  if (!l_mutex || l_mutex->m_kind != Kind::Mutex || l_mutex->m_owner != currentThread()) return 0;
  // Ownership is recursive: a thread that took the mutex three times has to release it three
  // times. Only the last release frees the lock file and wakes the waiters, which try again once
  // the table lock is free.
  if (--l_mutex->m_depth == 0) {
    releaseFileLock(*l_mutex);
    l_mutex->m_owner = 0;
    tableChanged().notify_all();
  }
  return 1;
}
