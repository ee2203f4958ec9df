#include "acquire.h"

#include "lock_file.h"

#include <unistd.h>

namespace tessel {

namespace {

Take takeMutex(Object& io_mutex, uint64_t i_thread) {
  if (io_mutex.m_owner == i_thread) {
    if (io_mutex.m_depth == UINT32_MAX) return Take::Failed;
    ++io_mutex.m_depth;
    return Take::Taken;
  }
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
  io_mutex.m_owner = i_thread;
  io_mutex.m_depth = 1;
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
    if (io_object.m_owner != 0) unlockFile(io_object.m_lockFd);
    close(io_object.m_lockFd);
    io_object.m_lockFd = -1;
  }
  io_object.m_owner = 0;
  io_object.m_depth = 0;
  tableChanged().notify_all();
}

}  // namespace tessel
