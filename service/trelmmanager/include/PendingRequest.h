// A request sent to a peer whose answer is awaited: its identifier, under a named mutex of its
// own. The sender holds the mutex across the send and keeps the identifier before letting go,
// so that an answer that comes back at once finds it.
#pragma once

#include "tessel_hold.h"

#include <string>

class PendingRequest {
 public:
  explicit PendingRequest(const char* i_mutexName) : m_mutex(i_mutexName) {}
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;

  tessel::Mutex& mutex() TESSEL_RETURN_CAPABILITY(m_mutex) { return m_mutex; }

  void keep(const std::string& i_id) TESSEL_REQUIRES(m_mutex) { m_id = i_id; }
  // True when i_received is the identifier kept.
  bool awaits(const std::string& i_received) const TESSEL_REQUIRES(m_mutex) {
    return !m_id.empty() && m_id == i_received;
  }
  void forget() TESSEL_REQUIRES(m_mutex) { m_id.clear(); }

  // awaits and forget under one hold; true when i_received was awaited.
  bool answer(const std::string& i_received) TESSEL_EXCLUDES(m_mutex) {
    tessel::Hold l_hold(m_mutex);
    if (!awaits(i_received)) {
      return false;
    }
    forget();
    return true;
  }

 private:
  tessel::Mutex m_mutex;
  std::string m_id TESSEL_GUARDED_BY(m_mutex);
};
