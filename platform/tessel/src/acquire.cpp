/*
 * Decides under the table lock whether a thread can have a mutex or event at once, and undoes
 * holds when a thread or an object ends. A mutex is settled first inside the process, by owner and
 * depth, and then, if it has a lock path, against other processes through its lock file. An event
 * just has its signalled flag tested. Thread exit and retirement both wake the waiters, so that
 * they try again.
 */
#include "acquire.h"

#include "lock_file.h"

#include <unistd.h>

namespace tessel {

namespace {

// A thread that ends while owning mutexes abandons them: they become free, and their next
// owner is told so, as when an owning process dies.
struct AbandonAtThreadExit {
  bool m_armed = false;
  ~AbandonAtThreadExit() {
    if (!m_armed) return;
    auto l_guard = lockTable();
    const uint64_t l_thread = currentThread();
    forEachObject([l_thread](Object& io_object) {
      if (io_object.m_kind != Kind::Mutex || io_object.m_owner != l_thread) return;
      // Leaves the mark in the file, so that the next owner, even in another process, finds the
      // mutex abandoned.
      if (io_object.m_lockFd >= 0) unlockFile(io_object.m_lockFd, true);
      io_object.m_owner = 0;
      io_object.m_depth = 0;
      io_object.m_abandoned = true;
    });
    tableChanged().notify_all();
  }
};

thread_local AbandonAtThreadExit g_abandonAtExit;

Take takeMutex(Object& io_mutex, uint64_t i_thread) {
  if (io_mutex.m_owner == i_thread) {
    // One more entry would wrap the depth to 0 while the thread still owns the mutex.
    if (io_mutex.m_depth == UINT32_MAX) return Take::Failed;
    ++io_mutex.m_depth;
    return Take::Taken;
  }
  // Must come before the file lock: that lock belongs to the descriptor, which this process's
  // threads share, so it would not keep a second thread out.
  if (io_mutex.m_owner != 0) return Take::NotYet;
  bool l_abandoned = false;
  if (!io_mutex.m_lockPath.empty()) {
    if (io_mutex.m_lockFd < 0) io_mutex.m_lockFd = openLockFile(io_mutex.m_lockPath);
    if (io_mutex.m_lockFd < 0) return Take::Failed;
    switch (tryLockFile(io_mutex.m_lockFd)) {
      case LockResult::Obtained: break;
      case LockResult::Abandoned: l_abandoned = true; break;
      case LockResult::Busy: return Take::Busy;
      case LockResult::Failed: return Take::Failed;
    }
  }
  if (io_mutex.m_abandoned) l_abandoned = true;
  io_mutex.m_abandoned = false;
  io_mutex.m_owner = i_thread;
  io_mutex.m_depth = 1;
  g_abandonAtExit.m_armed = true;
  return l_abandoned ? Take::TakenAbandoned : Take::Taken;
}

}  // namespace

Take tryTake(Object& io_object, uint64_t i_thread) {
  if (io_object.m_closed) return Take::Failed;
  if (io_object.m_kind == Kind::Mutex) return takeMutex(io_object, i_thread);
  if (!io_object.m_signalled) return Take::NotYet;
  if (!io_object.m_manualReset) io_object.m_signalled = false;
  return Take::Taken;
}

void releaseFileLock(Object& io_mutex) {
  if (io_mutex.m_lockFd >= 0) unlockFile(io_mutex.m_lockFd);
}

void retireObject(Object& io_object) {
  removeNamed(io_object);
  io_object.m_closed = true;
  if (io_object.m_lockFd >= 0) {
    // Closing alone would drop the lock but leave the mark, and the next owner would take the
    // mutex for abandoned.
    if (io_object.m_owner != 0) unlockFile(io_object.m_lockFd);
    close(io_object.m_lockFd);
    io_object.m_lockFd = -1;
  }
  io_object.m_owner = 0;
  io_object.m_depth = 0;
  tableChanged().notify_all();
}

}  // namespace tessel
