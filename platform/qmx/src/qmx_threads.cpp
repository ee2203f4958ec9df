// The thread count setting and the workers that ParallelFor hands its indices to. The workers
// start at the first call that needs them and stay for the process (a count made smaller leaves
// the extra ones idle).
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "qmx_memory.h"
#include "qmx_parallel.h"

namespace {

std::atomic<int> g_i_numThreads{1};

class Workers {
 public:
  void run(int i_threads, int i_count, void (*i_body)(void*, int, int), void* i_context) {
    std::unique_lock<std::mutex> l_busy(m_busy, std::try_to_lock);
    if (!l_busy.owns_lock()) {
      i_body(i_context, 0, i_count);
      return;
    }
    {
      std::lock_guard<std::mutex> l_lock(m_mutex);
      while ((int)m_threads.size() < i_threads - 1)
        m_threads.emplace_back([this, l_n = (int)m_threads.size()] { loop(l_n); });
      m_body = i_body;
      m_context = i_context;
      m_count = i_count;
      m_next.store(0);
      m_helpers = i_threads - 1;
      m_running = m_helpers;
      ++m_generation;
    }
    m_start.notify_all();
    work();
    std::unique_lock<std::mutex> l_lock(m_mutex);
    m_done.wait(l_lock, [this] { return m_running == 0; });
  }

 private:
  void work() {
    for (int l_i = m_next.fetch_add(1); l_i < m_count; l_i = m_next.fetch_add(1))
      m_body(m_context, l_i, l_i + 1);
  }
  void loop(int i_index) {
    uint64_t l_seen = 0;
    std::unique_lock<std::mutex> l_lock(m_mutex);
    for (;;) {
      m_start.wait(l_lock, [&] { return m_generation != l_seen; });
      l_seen = m_generation;
      if (i_index >= m_helpers) continue;  // not asked this time
      l_lock.unlock();
      work();
      l_lock.lock();
      if (--m_running == 0) m_done.notify_one();
    }
  }

  std::mutex m_busy;   // one ParallelFor at a time uses the workers
  std::mutex m_mutex;  // guards everything below but m_next
  std::condition_variable m_start, m_done;
  std::vector<std::thread> m_threads;
  void (*m_body)(void*, int, int) = nullptr;
  void* m_context = nullptr;
  int m_count = 0;
  std::atomic<int> m_next{0};
  int m_helpers = 0;
  int m_running = 0;
  uint64_t m_generation = 0;
};

Workers& workers() {
  // Never destroyed: its threads wait for work until the process ends.
  static Workers* s_workers = new Workers;
  return *s_workers;
}

}  // namespace

int qmx::NumThreads() { return g_i_numThreads.load(); }

void qmx::ParallelFor(int i_count, void (*i_body)(void*, int, int), void* i_context) {
  int l_threads = NumThreads();
  if (l_threads > i_count) l_threads = i_count;
  if (l_threads <= 1) {
    if (i_count > 0) i_body(i_context, 0, i_count);
    return;
  }
  workers().run(l_threads, i_count, i_body, i_context);
}

IppStatus ippSetNumThreads(int numThr) {
  if (numThr <= 0) return ippStsBadArgErr;
  g_i_numThreads.store(numThr);
  return ippStsNoErr;
}

IppStatus ippGetNumThreads(int* pNumThr) {
  if (pNumThr == nullptr) return ippStsNullPtrErr;
  *pNumThr = g_i_numThreads.load();
  return ippStsNoErr;
}
