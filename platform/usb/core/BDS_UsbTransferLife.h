// The life of one queued stream transfer, the same in every back-end: idle, queued on the
// device, completed (its outcome waits to be finished). A transfer freed while queued becomes
// an orphan, deleted by its own completion, so no buffer is freed under a pending transfer.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "BDS_Usb.h"

class BDS_UsbTransferLife {
 public:
  // Idle -> queued; false when the transfer is queued or completed already.
  bool beginQueue() {
    std::lock_guard<std::mutex> l_lock(m_lock);
    if (m_state != kIdle) return false;
    m_state = kQueued;
    return true;
  }
  // A submit that failed leaves the transfer idle.
  void queueFailed() {
    std::lock_guard<std::mutex> l_lock(m_lock);
    m_state = kIdle;
  }
  // Records the completion; true when the transfer is an orphan that the caller now deletes.
  bool complete() {
    std::lock_guard<std::mutex> l_lock(m_lock);
    m_state = kCompleted;
    if (m_orphan) return true;
    m_done.notify_all();
    return false;
  }
  // BDS_USB_OK once completed, BDS_USB_TIMEOUT, or BDS_USB_ERROR for a transfer not queued.
  int wait(unsigned int i_timeoutMs) {
    std::unique_lock<std::mutex> l_lock(m_lock);
    if (m_state == kIdle) return BDS_USB_ERROR;
    const bool l_done = m_done.wait_for(l_lock, std::chrono::milliseconds(i_timeoutMs),
                                        [&] { return m_state == kCompleted; });
    return l_done ? BDS_USB_OK : BDS_USB_TIMEOUT;
  }
  // Completed -> idle, so its outcome may be read; false while it is idle or still queued.
  bool beginFinish() {
    std::lock_guard<std::mutex> l_lock(m_lock);
    if (m_state != kCompleted) return false;
    m_state = kIdle;
    return true;
  }
  // True when the transfer may be deleted now; a queued one becomes an orphan instead.
  bool releaseOrOrphan() {
    std::lock_guard<std::mutex> l_lock(m_lock);
    if (m_state != kQueued) return true;
    m_orphan = true;
    return false;
  }

 private:
  enum State { kIdle, kQueued, kCompleted };
  std::mutex m_lock;
  std::condition_variable m_done;
  State m_state = kIdle;
  bool m_orphan = false;
};
