/*
 * Hands out and takes back pixel buffers and counts what happened to them. A private header in
 * front of the pixels records whether the block is a mapping or heap memory, so the release needs
 * nothing but the pixel pointer. Large blocks go through the image pool, small ones through
 * malloc. The counters and the allocator hook are shared by the whole process.
 */
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "BDS_ImageCounters.h"
#include "BDS_ImagePool.h"

namespace {
std::atomic<uint32_t> g_u_allocated{0};
std::atomic<uint32_t> g_u_released{0};
std::atomic<uint32_t> g_u_failed{0};
std::atomic<BDS_ImageAllocatorHook> g_p_allocatorHook{nullptr};
// Every buffer starts with a header that says where it came from; the pixels follow it.
struct Header {
  size_t m_mapped;  // 0: from the heap (or the test hook), else the mapping's size
  size_t m_reserved;
  unsigned char m_align[48];
};
static_assert(sizeof(Header) == 64, "the pixels keep a 64-byte alignment on a mapping");
}  // namespace

unsigned char* BDS_imageAllocate(uint64_t i_size) {
  // A zero size still yields a distinct buffer: callers test the pointer, not the size.
  void* l_base = nullptr;
  Header l_header = {};
  // Leaves room for the header and for rounding up to a page, so neither size below can wrap.
  if (i_size < SIZE_MAX - sizeof(Header) - 4096) {
    const size_t l_size = (i_size ? (size_t)i_size : 1) + sizeof(Header);
    const BDS_ImageAllocatorHook l_hook = g_p_allocatorHook.load();
    void* l_granted = l_hook ? l_hook(l_size - sizeof(Header)) : nullptr;
    // The hook only grants or refuses: its block is freed at once and the real one is obtained
    // below. It must therefore return memory that free accepts, or null.
    free(l_granted);
    if (l_hook && !l_granted) {
      l_base = nullptr;
    } else if (l_size >= BDS_IMAGE_LARGE_SIZE) {
      l_header.m_mapped = BDS_imageMappedSize(l_size);
      l_base = BDS_imageMapLarge(l_header.m_mapped);
    } else {
      l_base = malloc(l_size);
    }
  }
  if (!l_base) {
    BDS_imageCountFailure();
    return nullptr;
  }
  memcpy(l_base, &l_header, sizeof l_header);
  BDS_imageCountAllocation();
  return static_cast<unsigned char*>(l_base) + sizeof(Header);
}

void BDS_imageRelease(unsigned char* i_pixels) {
  if (!i_pixels) return;
  // The pointer must be exactly the one BDS_imageAllocate returned, or the bytes read here are no
  // header.
  unsigned char* l_base = i_pixels - sizeof(Header);
  Header l_header;
  memcpy(&l_header, l_base, sizeof l_header);
  if (l_header.m_mapped)
    BDS_imageUnmapLarge(l_base, l_header.m_mapped);
  else
    free(l_base);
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

// A buffer allocated before the reset and released after it counts only as released.
void BDS_imageResetCounters(void) {
  g_u_allocated.store(0);
  g_u_released.store(0);
  g_u_failed.store(0);
}

void BDS_imageSetAllocatorHook(BDS_ImageAllocatorHook i_hook) { g_p_allocatorHook.store(i_hook); }
