#include <stdlib.h>

#include <atomic>

#include "BDS_ImageCounters.h"

namespace {
std::atomic<uint32_t> g_u_allocated{0};
std::atomic<uint32_t> g_u_released{0};
std::atomic<uint32_t> g_u_failed{0};
std::atomic<BDS_ImageAllocatorHook> g_p_allocatorHook{nullptr};
}  // namespace

unsigned char* BDS_imageAllocate(uint64_t i_size) {
  // A zero size still yields a distinct buffer: callers test the pointer, not the size.
  void* l_pixels = nullptr;
  if (i_size < SIZE_MAX) {
    const size_t l_size = i_size ? (size_t)i_size : 1;
    const BDS_ImageAllocatorHook l_hook = g_p_allocatorHook.load();
    l_pixels = l_hook ? l_hook(l_size) : malloc(l_size);
  }
  if (!l_pixels) {
    BDS_imageCountFailure();
    return nullptr;
  }
  BDS_imageCountAllocation();
  return static_cast<unsigned char*>(l_pixels);
}

void BDS_imageRelease(unsigned char* i_pixels) {
  if (!i_pixels) return;
  free(i_pixels);
  BDS_imageCountRelease();
}

void BDS_imageCountAllocation(void) { g_u_allocated.fetch_add(1, std::memory_order_relaxed); }
void BDS_imageCountRelease(void) { g_u_released.fetch_add(1, std::memory_order_relaxed); }
void BDS_imageCountFailure(void) { g_u_failed.fetch_add(1, std::memory_order_relaxed); }

void BDS_imageGetCounters(BDS_ImageCounters* o_counters) {
  if (!o_counters) return;
  o_counters->m_allocated = g_u_allocated.load(std::memory_order_relaxed);
  o_counters->m_released = g_u_released.load(std::memory_order_relaxed);
  o_counters->m_failed = g_u_failed.load(std::memory_order_relaxed);
}

void BDS_imageResetCounters(void) {
  g_u_allocated.store(0);
  g_u_released.store(0);
  g_u_failed.store(0);
}

void BDS_imageSetAllocatorHook(BDS_ImageAllocatorHook i_hook) { g_p_allocatorHook.store(i_hook); }
