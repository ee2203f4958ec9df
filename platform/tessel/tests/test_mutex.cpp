// Named mutexes within one process: ownership, recursion, handles.
#include "tessel.h"

#include <gtest/gtest.h>

#include "test_wait.h"

#include <atomic>
#include <thread>

namespace {

// Waits on a thread of its own because the caller may own the mutex and would then simply take it
// again. With i_release set, a successful wait is given back before the thread ends, so that the
// probe does not leave the mutex abandoned.
uint32_t waitFromOtherThread(HANDLE i_mutex, uint32_t i_ms, bool i_release) {
  uint32_t l_result = 0;
  std::thread l_thread([&] {
    l_result = WaitForSingleObject(i_mutex, i_ms);
    if (i_release && l_result == WAIT_OBJECT_0) ReleaseMutex(i_mutex);
  });
  l_thread.join();
  return l_result;
}

TEST(NamedMutex, IsRecursiveAndFreeOnlyAfterTheLastRelease) {
  HANDLE l_mutex = CreateMutexWin(0, "RecursiveMutex");
  ASSERT_NE(l_mutex, nullptr);
  // Three takes need three releases. The loop below does two of them, and after each one another
  // thread must still time out.
  for (int l_i = 0; l_i < 3; ++l_i) ASSERT_EQ(WaitForSingleObject(l_mutex, 0), WAIT_OBJECT_0);
  for (int l_i = 0; l_i < 2; ++l_i) {
    ASSERT_EQ(ReleaseMutex(l_mutex), 1);
    EXPECT_EQ(waitFromOtherThread(l_mutex, 20, true), WAIT_TIMEOUT)
        << "still held after release " << l_i;
  }
  ASSERT_EQ(ReleaseMutex(l_mutex), 1);
  EXPECT_EQ(waitFromOtherThread(l_mutex, 0, true), WAIT_OBJECT_0);
  // The count is back at zero, so a further release is refused and must not push it below zero.
  EXPECT_EQ(ReleaseMutex(l_mutex), 0) << "released more often than taken";
  EXPECT_EQ(CloseHandle(l_mutex), 1);
}

TEST(NamedMutex, OnlyTheOwnerCanRelease) {
  HANDLE l_mutex = CreateMutexWin(1, "OwnedMutex");
  ASSERT_NE(l_mutex, nullptr);
  // -1 is neither result of ReleaseMutex, so it would show that the thread never stored one.
  int l_foreignRelease = -1;
  std::thread([&] { l_foreignRelease = ReleaseMutex(l_mutex); }).join();
  EXPECT_EQ(l_foreignRelease, 0);
  EXPECT_EQ(waitFromOtherThread(l_mutex, 20, true), WAIT_TIMEOUT) << "a foreign release freed it";
  // The owner's release still succeeds, so the refused one did not use up its count.
  EXPECT_EQ(ReleaseMutex(l_mutex), 1);
  CloseHandle(l_mutex);
}

TEST(NamedMutex, SameNameIsOneObjectThatOutlivesOneOfItsHandles) {
  HANDLE l_first = CreateMutexWin(1, "SharedMutex");
  HANDLE l_second = CreateMutexWin(1, "SharedMutex");  // exists already: not owned through it
  ASSERT_NE(l_first, nullptr);
  ASSERT_NE(l_second, nullptr);
  EXPECT_NE(l_first, l_second);
  EXPECT_EQ(waitFromOtherThread(l_second, 20, true), WAIT_TIMEOUT);
  // One release is enough here: creating the mutex a second time with the ownership flag did not
  // add a take.
  ASSERT_EQ(ReleaseMutex(l_second), 1) << "the owner releases through either handle";
  ASSERT_EQ(CloseHandle(l_first), 1);
  // Taken again through the remaining handle, so that the next probe has an owner to run into.
  ASSERT_EQ(WaitForSingleObject(l_second, 0), WAIT_OBJECT_0);
  EXPECT_EQ(waitFromOtherThread(l_second, 20, true), WAIT_TIMEOUT)
      << "the object survived the close";
  EXPECT_EQ(WaitForSingleObject(l_first, 0), WAIT_FAILED) << "its handle did not";
  ReleaseMutex(l_second);
  CloseHandle(l_second);
}

TEST(NamedMutex, ClosingTheLastHandleReleasesIt) {
  HANDLE l_mutex = CreateMutexWin(1, "ClosedWhileOwned");
  ASSERT_NE(l_mutex, nullptr);
  ASSERT_EQ(CloseHandle(l_mutex), 1);
  HANDLE l_again = CreateMutexWin(0, "ClosedWhileOwned");
  // The expected result is WAIT_OBJECT_0 and not WAIT_ABANDONED: closing the last handle counts as
  // a proper release, even though the owning thread lives on.
  EXPECT_EQ(waitFromOtherThread(l_again, 0, true), WAIT_OBJECT_0);
  CloseHandle(l_again);
}

TEST(NamedMutex, ABlockedWaiterGetsItOnRelease) {
  HANDLE l_mutex = CreateMutexWin(1, "HandOver");
  // 1234 stands for "the wait has not returned yet". It is checked once the waiter sleeps and must
  // be replaced after the release.
  std::atomic<uint32_t> l_result{1234};
  std::atomic<pid_t> l_id{0};
  std::thread l_waiter([&] {
    // The id is published before the wait starts, so that the main thread can ask whether this
    // thread is asleep.
    l_id = dravik_test::threadId();
    l_result = WaitForSingleObject(l_mutex, INFINITE);
    ReleaseMutex(l_mutex);
  });
  // Polling for the sleeping thread replaces a fixed delay. l_id is tested first because it stays
  // 0 until the waiter has started.
  EXPECT_TRUE(dravik_test::eventually([&] { return l_id && dravik_test::threadAsleep(l_id); }));
  EXPECT_EQ(l_result.load(), 1234u);
  ReleaseMutex(l_mutex);
  l_waiter.join();
  EXPECT_EQ(l_result.load(), WAIT_OBJECT_0);
  CloseHandle(l_mutex);
}

TEST(NamedMutex, UnnamedMutexesAreDistinct) {
  // A null name and an empty one both mean unnamed. This thread owns l_a, so if the two were one
  // object the probe on l_b would time out.
  HANDLE l_a = CreateMutexWin(1, nullptr);
  HANDLE l_b = CreateMutexWin(0, "");
  ASSERT_NE(l_a, nullptr);
  ASSERT_NE(l_b, nullptr);
  EXPECT_EQ(waitFromOtherThread(l_b, 0, true), WAIT_OBJECT_0);
  EXPECT_EQ(waitFromOtherThread(l_a, 0, true), WAIT_TIMEOUT);
  CloseHandle(l_a);
  CloseHandle(l_b);
}

TEST(Handles, StaleNullAndForgedHandlesFailCleanly) {
  HANDLE l_mutex = CreateMutexWin(0, "Stale");
  HANDLE l_event = nullptr;
  createWindowsEvent(&l_event, 0, 0, "StaleEvent");
  // CloseHandle takes the handle by value, so l_mutex and l_event keep their old values for the
  // loop below. closeWindowsHandle would clear them.
  ASSERT_EQ(CloseHandle(l_mutex), 1);
  ASSERT_EQ(CloseHandle(l_event), 1);
  // A new object may reuse the slot: the old handle must not reach it.
  HANDLE l_reuse = CreateMutexWin(0, "Reuse");
  const HANDLE l_forged = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x7777000000001234ull));
  for (HANDLE l_bad : {l_mutex, l_event, static_cast<HANDLE>(nullptr), l_forged}) {
    SCOPED_TRACE(reinterpret_cast<uintptr_t>(l_bad));
    EXPECT_EQ(WaitForSingleObject(l_bad, 0), WAIT_FAILED);
    // Even without a time limit a bad handle has to fail at once. A wait that blocked here would
    // hang the test.
    EXPECT_EQ(WaitForSingleObject(l_bad, INFINITE), WAIT_FAILED);
    EXPECT_EQ(ReleaseMutex(l_bad), 0);
    EXPECT_EQ(SetEvent(l_bad), 0);
    EXPECT_EQ(ResetEvent(l_bad), 0);
    EXPECT_EQ(CloseHandle(l_bad), 0);
  }
  // None of the calls with stale handles may have closed or taken the new object, even if it sits
  // in a reused slot.
  EXPECT_EQ(WaitForSingleObject(l_reuse, 0), WAIT_OBJECT_0);
  ReleaseMutex(l_reuse);
  CloseHandle(l_reuse);
}

TEST(Handles, KindsDoNotMix) {
  HANDLE l_mutex = CreateMutexWin(0, "KindMutex");
  HANDLE l_event = nullptr;
  createWindowsEvent(&l_event, 0, 1, "KindMutex");  // same text, other kind: another object
  EXPECT_EQ(SetEvent(l_mutex), 0);
  EXPECT_EQ(ResetEvent(l_mutex), 0);
  EXPECT_EQ(ReleaseMutex(l_event), 0);
  // The refused calls must leave both objects as they were: the event is still not signalled, and
  // the mutex below is still free to take.
  EXPECT_EQ(WaitForSingleObject(l_event, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(l_mutex, 0), WAIT_OBJECT_0);
  ReleaseMutex(l_mutex);
  CloseHandle(l_mutex);
  CloseHandle(l_event);
}

TEST(Handles, CloseWhileAnotherThreadWaitsEndsThatWait) {
  HANDLE l_event = nullptr;
  createWindowsEvent(&l_event, 0, 0, "ClosedUnderWaiter");
  std::atomic<uint32_t> l_result{1234};
  std::atomic<pid_t> l_id{0};
  const HANDLE l_waited = l_event;  // the close clears l_event
  std::thread l_waiter([&] {
    l_id = dravik_test::threadId();
    l_result = WaitForSingleObject(l_waited, INFINITE);
  });
  EXPECT_TRUE(dravik_test::eventually([&] { return l_id && dravik_test::threadAsleep(l_id); }));
  // The waiter is known to sleep by now, so this closes the handle under a wait in progress. If
  // the close did not wake it, the join below would never return.
  closeWindowsHandle(&l_event);
  l_waiter.join();
  EXPECT_EQ(l_result.load(), WAIT_FAILED);
}

}  // namespace

namespace {

class ThreadEndsHoldingIt : public testing::TestWithParam<const char*> {};

TEST_P(ThreadEndsHoldingIt, TheNextOwnerIsToldItWasAbandoned) {
  // The empty parameter selects the unnamed case and is turned into a null name, so both kinds run
  // through the same steps.
  const char* l_name = *GetParam() ? GetParam() : nullptr;
  HANDLE l_mutex = CreateMutexWin(0, l_name);
  ASSERT_NE(l_mutex, nullptr);
  // The thread takes the mutex and ends without a release. The join makes sure it is gone before
  // the next wait.
  std::thread([&] { ASSERT_EQ(WaitForSingleObject(l_mutex, 0), WAIT_OBJECT_0); }).join();
  EXPECT_EQ(WaitForSingleObject(l_mutex, 1000), WAIT_ABANDONED);
  EXPECT_EQ(ReleaseMutex(l_mutex), 1) << "owned after an abandoned wait";
  // WAIT_ABANDONED is reported to one new owner. After that owner's release the next take gives
  // the plain result again.
  EXPECT_EQ(WaitForSingleObject(l_mutex, 0), WAIT_OBJECT_0) << "only once abandoned";
  ReleaseMutex(l_mutex);
  CloseHandle(l_mutex);
}

INSTANTIATE_TEST_SUITE_P(NamedOrNot, ThreadEndsHoldingIt, testing::Values("ThreadEnded", ""),
                         [](const testing::TestParamInfo<const char*>& i_info) {
                           // gtest accepts just letters, digits and underscores in a test name and
                           // no empty one, so the parameter cannot serve as the name itself.
                           return *i_info.param ? "Named" : "Unnamed";
                         });

}  // namespace
