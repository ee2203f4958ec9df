// Large pixel buffers (raw frames, live and final images) are mappings of their own, and those
// released while a device is open are kept for the next frame of the same size: the heap
// would serve them from thread arenas whose pages it keeps long after the device is closed,
// and a fresh mapping for every frame would cost a page fault per 4 KiB written.
#include <sys/mman.h>

#include <mutex>

#include "BDS_ImagePool.h"

namespace {

const size_t g_u_keptBuffers = 2;
const int g_i_holders = 64;

struct Kept {
  void* m_base;
  size_t m_mapped;
};

struct Pool {
  std::mutex m_mutex;  // a leaf lock: nothing is taken under it
  Kept m_kept[g_u_keptBuffers] = {};
  size_t m_count = 0;
  bool m_held[g_i_holders] = {};
};

Pool& pool() {
  // Never destroyed: buffers may be released by threads that outlive main.
  static Pool* s_pool = new Pool;
  return *s_pool;
}

bool anyHolder(const Pool& i_pool) {
  for (bool l_held : i_pool.m_held)
    if (l_held) return true;
  return false;
}

}  // namespace

size_t BDS_imageMappedSize(size_t i_size) {
  const size_t l_page = 4096;
  return (i_size + l_page - 1) / l_page * l_page;
}

void* BDS_imageMapLarge(size_t i_mapped) {
  Pool& l_pool = pool();
  {
    std::lock_guard<std::mutex> l_lock(l_pool.m_mutex);
    for (size_t l_i = 0; l_i < l_pool.m_count; ++l_i)
      if (l_pool.m_kept[l_i].m_mapped == i_mapped) {
        void* l_base = l_pool.m_kept[l_i].m_base;
        l_pool.m_kept[l_i] = l_pool.m_kept[--l_pool.m_count];
        return l_base;
      }
  }
  void* l_base =
      mmap(nullptr, i_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return l_base == MAP_FAILED ? nullptr : l_base;
}

void BDS_imageUnmapLarge(void* i_base, size_t i_mapped) {
  Pool& l_pool = pool();
  {
    std::lock_guard<std::mutex> l_lock(l_pool.m_mutex);
    if (anyHolder(l_pool) && l_pool.m_count < g_u_keptBuffers) {
      l_pool.m_kept[l_pool.m_count++] = Kept{i_base, i_mapped};
      return;
    }
  }
  munmap(i_base, i_mapped);
}

void BDS_imagePoolHold(int i_holder, bool i_hold) {
  if (i_holder < 0 || i_holder >= g_i_holders) return;
  Pool& l_pool = pool();
  Kept l_release[g_u_keptBuffers];
  size_t l_count = 0;
  {
    std::lock_guard<std::mutex> l_lock(l_pool.m_mutex);
    l_pool.m_held[i_holder] = i_hold;
    if (!anyHolder(l_pool)) {
      for (; l_count < l_pool.m_count; ++l_count) l_release[l_count] = l_pool.m_kept[l_count];
      l_pool.m_count = 0;
    }
  }
  for (size_t l_i = 0; l_i < l_count; ++l_i) munmap(l_release[l_i].m_base, l_release[l_i].m_mapped);
}
