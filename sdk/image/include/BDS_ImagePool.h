// The mappings behind large pixel buffers (see image_pool.cpp), for the image allocator.
#pragma once

#include <stddef.h>

// Buffers of at least this many bytes are mappings of their own.
#define BDS_IMAGE_LARGE_SIZE (1u << 20)

// i_size rounded up to whole pages.
size_t BDS_imageMappedSize(size_t i_size);
// A mapping of i_mapped bytes (a multiple of the page), kept from an earlier release or new;
// null when none can be made.
void* BDS_imageMapLarge(size_t i_mapped);
// Keeps the mapping for reuse while a device holds the pool (a few at most), else unmaps it.
void BDS_imageUnmapLarge(void* i_base, size_t i_mapped);
// Device i_holder holds the pool (from its open to its close) or lets it go; when no device
// holds it, every kept mapping is unmapped.
void BDS_imagePoolHold(int i_holder, bool i_hold);
