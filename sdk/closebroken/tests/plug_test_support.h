// What the plug-event tests record of the application's callbacks.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace plug_test {
struct Call {
  char m_kind;  // 'a' arrival, 'r' removal, 'u' unplugged
  int m_handle;
  void* m_context;
  std::thread::id m_thread;
  bool operator==(const Call& o) const {
    return m_kind == o.m_kind && m_handle == o.m_handle && m_context == o.m_context;
  }
};

struct Recorder {
  std::mutex m_mutex;
  std::vector<Call> m_calls;
  std::atomic<int> m_inside{0};
  std::atomic<int> m_mostInside{0};
  int m_holdMs = 0;

  void reset(int i_holdMs = 0) {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    m_calls.clear();
    m_mostInside = 0;
    m_holdMs = i_holdMs;
  }
  void add(char i_kind, int i_handle, void* i_context) {
    int l_inside = ++m_inside;
    for (int l_most = m_mostInside;
         l_inside > l_most && !m_mostInside.compare_exchange_weak(l_most, l_inside);) {
    }
    if (m_holdMs) std::this_thread::sleep_for(std::chrono::milliseconds(m_holdMs));
    {
      std::lock_guard<std::mutex> l_lock(m_mutex);
      m_calls.push_back({i_kind, i_handle, i_context, std::this_thread::get_id()});
    }
    --m_inside;
  }
  std::vector<Call> calls() {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    return m_calls;
  }
};

inline Recorder& recorder() {
  static Recorder s_recorder;
  return s_recorder;
}
inline int onArrival(int i_handle, void* i_context) {
  recorder().add('a', i_handle, i_context);
  return 0;
}
inline int onRemoval(int i_handle, void* i_context) {
  recorder().add('r', i_handle, i_context);
  return 0;
}
inline int onUnplugged(int i_handle, void* i_context) {
  recorder().add('u', i_handle, i_context);
  return 0;
}
}  // namespace plug_test
