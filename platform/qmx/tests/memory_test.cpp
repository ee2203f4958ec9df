/*
 * Checks allocation, region copy and the thread-count setting through their return values and
 * their effect on memory. Allocated rows must start on 64-byte boundaries, and sizes that cannot
 * be served must give a null pointer. The copy is judged against a prefilled destination, so a
 * write outside the region shows up as well as a wrong pixel inside it.
 */
#include <gtest/gtest.h>
#include <stdint.h>

#include "qmx.h"
#include "qmx_reference.h"

TEST(QmxMemory, RowsArePaddedAndAligned) {
  struct Case {
    int w, h;
  } l_cases[] = {{1, 1}, {63, 2}, {64, 3}, {65, 1}, {1601, 7}};
  for (const Case& l_c : l_cases) {
    int l_step = 0;
    Ipp8u* l_p = ippiMalloc_8u_C1(l_c.w, l_c.h, &l_step);
    ASSERT_NE(l_p, nullptr);
    EXPECT_GE(l_step, l_c.w);
    EXPECT_EQ(l_step % 64, 0);
    EXPECT_EQ((uintptr_t)l_p % 64, 0u);
    l_p[(size_t)l_step * (l_c.h - 1) + l_c.w - 1] = 7;  // the last pixel is addressable
    ippiFree(l_p);
    Ipp32f* l_f = ippiMalloc_32f_C1(l_c.w, l_c.h, &l_step);
    ASSERT_NE(l_f, nullptr);
    EXPECT_GE(l_step, l_c.w * 4);
    EXPECT_EQ(l_step % 64, 0);
    ippiFree(l_f);
  }
}

TEST(QmxMemory, RefusesSizesItCannotServe) {
  int l_step = -1;
  EXPECT_EQ(ippiMalloc_8u_C1(0, 5, &l_step), nullptr);
  EXPECT_EQ(ippiMalloc_8u_C1(5, -1, &l_step), nullptr);
  EXPECT_EQ(ippiMalloc_8u_C1(5, 5, nullptr), nullptr);
  // A row step beyond int, and a total beyond any address space.
  EXPECT_EQ(ippiMalloc_32f_C1(0x40000000, 1, &l_step), nullptr);
  // This width is already a multiple of 64, so the step still fits an int and only the product,
  // close to 2^62 bytes, can cause the refusal.
  EXPECT_EQ(ippiMalloc_8u_C1(0x7FFFFFC0, 0x7FFFFFFF, &l_step), nullptr);
  ippiFree(nullptr);
}

TEST(QmxMemory, CopyMovesOnlyTheRegion) {
  qmx_test::Image l_src = qmx_test::RandomImage(9, 6, 1);
  qmx_test::Image l_dst(12, 6, 5, 0xAA);
  ASSERT_EQ(ippiCopy_8u_C1R(l_src.data() + l_src.m_step + 2, l_src.m_step, l_dst.data() + 1,
                            l_dst.m_step, IppiSize{4, 3}),
            ippStsNoErr);
  for (int l_y = 0; l_y < 6; ++l_y)
    for (int l_x = 0; l_x < 12; ++l_x) {
      // The copy runs from source (2, 1) to destination (1, 0), so destination (x, y) takes source
      // (x + 1, y + 1).
      const bool l_in = l_x >= 1 && l_x < 5 && l_y < 3;
      EXPECT_EQ(l_dst.at(l_x, l_y), l_in ? l_src.at(l_x + 1, l_y + 1) : 0xAA) << l_x << "," << l_y;
    }
  EXPECT_NE(ippiCopy_8u_C1R(nullptr, 9, l_dst.data(), 12, IppiSize{1, 1}), ippStsNoErr);
  EXPECT_NE(ippiCopy_8u_C1R(l_src.data(), 2, l_dst.data(), 12, IppiSize{4, 1}), ippStsNoErr);
}

TEST(QmxMemory, ThreadCountIsRemembered) {
  EXPECT_EQ(ippSetNumThreads(2), ippStsNoErr);
  int l_n = 0;
  ASSERT_EQ(ippGetNumThreads(&l_n), ippStsNoErr);
  EXPECT_EQ(l_n, 2);
  EXPECT_NE(ippSetNumThreads(0), ippStsNoErr);
}
