// Threads start with at least 1 MiB of stack.
#include "BDS_OSThread.h"

#include <gtest/gtest.h>

#include "test_wait.h"

#include <errno.h>
#include <pthread.h>

#include <atomic>

namespace {

// Runs in the new thread and reports the stack it really got. If the attributes cannot be read the
// size stays 0, which fails the check.
void* reportStack(void* io_size) {
  pthread_attr_t l_attr;
  size_t l_size = 0;
  if (pthread_getattr_np(pthread_self(), &l_attr) == 0) {
    pthread_attr_getstacksize(&l_attr, &l_size);
    pthread_attr_destroy(&l_attr);
  }
  *static_cast<size_t*>(io_size) = l_size;
  return nullptr;
}

TEST(Thread, StackIsAtLeastOneMebibyteAndLargerRequestsStay) {
  const struct {
    size_t m_requested;
    size_t m_minimum;
  } l_cases[] = {{0, BDS_OS_MIN_STACK_SIZE},
                 {4096, BDS_OS_MIN_STACK_SIZE},
                 {40960, BDS_OS_MIN_STACK_SIZE},
                 {8 * BDS_OS_MIN_STACK_SIZE, 8 * BDS_OS_MIN_STACK_SIZE}};
  for (const auto& l_case : l_cases) {
    size_t l_size = 0;
    pthread_t l_thread;
    ASSERT_EQ(BDS_OS_CreateThread(reportStack, l_case.m_requested, &l_size, &l_thread), 0);
    // The join must come before the size is read: it ensures the thread has finished writing to
    // l_size.
    ASSERT_EQ(pthread_join(l_thread, nullptr), 0);
    EXPECT_GE(l_size, l_case.m_minimum) << l_case.m_requested;
  }
}

TEST(Thread, WithoutAnIdTheThreadIsDetached) {
  // Static because the detached thread may still run after a failed wait has ended the test. 0
  // means not run yet, 1 detached, 2 joinable.
  static std::atomic<int> g_i_ran{0};
  ASSERT_EQ(BDS_OS_CreateThread(
                [](void*) -> void* {
                  // Starts as joinable, so a failed query ends in 2 and not in a false success.
                  int l_detached = PTHREAD_CREATE_JOINABLE;
                  pthread_attr_t l_attr;
                  if (pthread_getattr_np(pthread_self(), &l_attr) == 0) {
                    pthread_attr_getdetachstate(&l_attr, &l_detached);
                    pthread_attr_destroy(&l_attr);
                  }
                  g_i_ran = l_detached == PTHREAD_CREATE_DETACHED ? 1 : 2;
                  return nullptr;
                },
                4096, nullptr, nullptr),
            0);
  // A detached thread cannot be joined, so the test polls for its result.
  EXPECT_TRUE(dravik_test::eventually([] { return g_i_ran != 0; }));
  EXPECT_EQ(g_i_ran.load(), 1);
  EXPECT_EQ(BDS_OS_CreateThread(nullptr, 0, nullptr, nullptr), EINVAL);
}

}  // namespace
