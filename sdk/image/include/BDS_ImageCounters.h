// Library-wide image-buffer counters and the allocator that keeps them. Every pixel buffer of
// Halcore is allocated and released here, so that allocations equal releases once all is closed.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct BDS_ImageCounters {
  uint32_t m_allocated;
  uint32_t m_released;
  uint32_t m_failed;
};

// Allocates i_size bytes (a zero size gives a valid, empty buffer): from the runtime heap, or
// for large buffers from mappings of their own (BDS_ImagePool.h); counts an allocation, or a
// failure and returns null. Only BDS_imageRelease releases it.
unsigned char* BDS_imageAllocate(uint64_t i_size);
// Releases a buffer of BDS_imageAllocate and counts it; null is ignored.
void BDS_imageRelease(unsigned char* i_pixels);

// For buffers that other modules allocate or free themselves.
void BDS_imageCountAllocation(void);
void BDS_imageCountRelease(void);
void BDS_imageCountFailure(void);

void BDS_imageGetCounters(BDS_ImageCounters* o_counters);
void BDS_imageResetCounters(void);  // at every device open

// Test seam: asked for every allocation's size, it decides whether it succeeds (null: it fails;
// anything else is freed with free and the allocation goes on). Null removes it.
typedef void* (*BDS_ImageAllocatorHook)(size_t i_size);
void BDS_imageSetAllocatorHook(BDS_ImageAllocatorHook i_hook);
