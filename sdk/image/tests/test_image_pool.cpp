// Large pixel buffers: kept for reuse while a device holds the pool, given back when none does.
#include <gtest/gtest.h>

#include <string.h>

#include "BDS_ImageCounters.h"
#include "BDS_ImagePool.h"

namespace {

const uint64_t g_u_frame = 2000u * 3000u;

TEST(ImagePool, FramesAreReusedWhileHeldAndCounted) {
  BDS_imageResetCounters();
  BDS_imagePoolHold(3, true);
  unsigned char* l_first = BDS_imageAllocate(g_u_frame);
  ASSERT_NE(l_first, nullptr);
  memset(l_first, 7, g_u_frame);  // the whole buffer is writable
  BDS_imageRelease(l_first);
  unsigned char* l_again = BDS_imageAllocate(g_u_frame);
  EXPECT_EQ(l_again, l_first);  // the kept mapping, not a new one
  unsigned char* l_other = BDS_imageAllocate(g_u_frame + 4096);
  EXPECT_NE(l_other, l_first);
  BDS_imageRelease(l_other);
  BDS_imageRelease(l_again);
  BDS_imagePoolHold(3, false);
  BDS_ImageCounters l_counters;
  BDS_imageGetCounters(&l_counters);
  EXPECT_EQ(l_counters.m_allocated, 3u);
  EXPECT_EQ(l_counters.m_released, 3u);
}

TEST(ImagePool, SmallAndZeroSizedBuffersComeFromTheHeap) {
  unsigned char* l_small = BDS_imageAllocate(100);
  unsigned char* l_empty = BDS_imageAllocate(0);
  ASSERT_NE(l_small, nullptr);
  ASSERT_NE(l_empty, nullptr);
  EXPECT_NE(l_small, l_empty);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(l_small) % 16, 0u);
  BDS_imageRelease(l_small);
  BDS_imageRelease(l_empty);
}

}  // namespace
