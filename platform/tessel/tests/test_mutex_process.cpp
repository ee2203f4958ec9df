// Named mutexes across processes: the lock file excludes, a dead owner frees.
#include "child_process.h"
#include "tessel.h"

#include <gtest/gtest.h>

#include "test_wait.h"

#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

// The child takes the mutex, tells the parent, then waits for a byte on i_hold (or not).
ChildProcess holdInChild(const char* i_name, int i_hold[2], bool i_releaseBeforeExit) {
  // i_hold is a pointer here, and the fork gives the child its own copy of the two descriptors.
  // The child closes its copy of the write end, as otherwise its read would not see the end of the
  // pipe when the parent goes away.
  return ChildProcess([=](int i_toParent) {
    close(i_hold[1]);
    HANDLE l_mutex = CreateMutexWin(0, i_name);
    // The exit codes 2, 3 and 4 tell the parent's join() which step failed.
    if (!l_mutex || WaitForSingleObject(l_mutex, 5000) != WAIT_OBJECT_0) return 2;
    tellParent(i_toParent, 'L');
    char l_byte;
    // A read of 0 bytes, the end of the pipe, counts as a go-ahead too. Just an error ends the
    // child with code 3.
    if (read(i_hold[0], &l_byte, 1) < 0) return 3;
    if (i_releaseBeforeExit && ReleaseMutex(l_mutex) != 1) return 4;
    return 0;  // exits without releasing unless asked: the kernel drops the lock
  });
}

class CrossProcessMutex : public testing::TestWithParam<bool> {};

TEST_P(CrossProcessMutex, ChildOwnerBlocksThenFreesByReleaseOrDeath) {
  const bool l_release = GetParam();
  // Created before the fork: the child must still not share our side of the lock.
  HANDLE l_mutex = CreateMutexWin(0, "Global\\ChildHeld");
  ASSERT_NE(l_mutex, nullptr);
  int l_hold[2];
  ASSERT_EQ(pipe(l_hold), 0);
  ChildProcess l_child = holdInChild("Global\\ChildHeld", l_hold, l_release);
  close(l_hold[0]);
  char l_byte = 0;
  // The parent goes on once the child reports that it owns the mutex. Without this the timed wait
  // below could win the race and take it first.
  ASSERT_TRUE(l_child.readByte(&l_byte));
  ASSERT_EQ(l_byte, 'L');

  const uint64_t l_start = GetTickCount64();
  EXPECT_EQ(WaitForSingleObject(l_mutex, 150), WAIT_TIMEOUT);
  // The clock is read on both sides of the wait to show that it lasted its full 150 ms instead of
  // giving up early.
  EXPECT_GE(GetTickCount64() - l_start, 150u);

  ASSERT_EQ(write(l_hold[1], "x", 1), 1);
  close(l_hold[1]);
  // The wait comes before the join, so the parent can already be blocked while the child releases
  // or exits.
  const uint32_t l_result = WaitForSingleObject(l_mutex, 5000);
  EXPECT_EQ(l_child.join(), 0);
  // A child that released gives WAIT_OBJECT_0, one that exited as owner gives WAIT_ABANDONED. In
  // both cases the parent now owns the mutex.
  EXPECT_EQ(l_result, l_release ? WAIT_OBJECT_0 : WAIT_ABANDONED);
  EXPECT_EQ(ReleaseMutex(l_mutex), 1) << "obtained in both cases";
  EXPECT_EQ(WaitForSingleObject(l_mutex, 0), WAIT_OBJECT_0) << "the abandon mark was cleared";
  ReleaseMutex(l_mutex);
  CloseHandle(l_mutex);
}

INSTANTIATE_TEST_SUITE_P(ReleaseOrExit, CrossProcessMutex, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i_info) {
                           return i_info.param ? "Released" : "DiedHoldingIt";
                         });

TEST(CrossProcessMutexFork, ParentOwnershipDoesNotPassToTheChild) {
  HANDLE l_mutex = CreateMutexWin(1, "ParentHeld");
  ASSERT_NE(l_mutex, nullptr);
  ChildProcess l_child([](int) {
    HANDLE l_inChild = CreateMutexWin(0, "ParentHeld");
    // The child opens the name anew and must be kept out, although it is a copy of the process
    // that owns the mutex.
    return WaitForSingleObject(l_inChild, 50) == WAIT_TIMEOUT ? 0 : 1;
  });
  EXPECT_EQ(l_child.join(), 0);
  ReleaseMutex(l_mutex);
  // A second child succeeds once the parent has released, so the first time-out came from the
  // parent's ownership and not from a name that children cannot take.
  ChildProcess l_second([](int) {
    HANDLE l_inChild = CreateMutexWin(0, "ParentHeld");
    return WaitForSingleObject(l_inChild, 2000) == WAIT_OBJECT_0 ? 0 : 1;
  });
  EXPECT_EQ(l_second.join(), 0);
  CloseHandle(l_mutex);
}

}  // namespace

namespace {

// Unnamed mutexes cannot be opened by name, so the child uses the handles it inherits. The three
// cover its cases: owned by the forking thread, owned by another thread, and free.
TEST(CrossProcessMutexFork, InTheChildOnlyTheForkingThreadStillOwnsUnnamedMutexes) {
  HANDLE l_mine = CreateMutexWin(1, nullptr);
  HANDLE l_other = CreateMutexWin(0, nullptr);
  HANDLE l_taken = CreateMutexWin(0, nullptr);
  ASSERT_TRUE(l_mine && l_other && l_taken);
  std::atomic<bool> l_release{false};
  std::atomic<bool> l_holding{false};
  std::thread l_holder([&] {
    WaitForSingleObject(l_other, INFINITE);
    l_holding = true;
    while (!l_release) Sleep(1);
    ReleaseMutex(l_other);
  });
  // The fork has to wait until l_holder owns l_other, or the child would find it free instead of
  // abandoned.
  EXPECT_TRUE(dravik_test::eventually([&] { return l_holding.load(); }));
  ChildProcess l_child([&](int) {
    if (ReleaseMutex(l_mine) != 1) return 1;                             // still ours
    if (WaitForSingleObject(l_other, 1000) != WAIT_ABANDONED) return 2;  // its owner is gone
    if (WaitForSingleObject(l_taken, 0) != WAIT_OBJECT_0) return 3;      // untouched
    return 0;
  });
  EXPECT_EQ(l_child.join(), 0);
  // The holder lets go after the child has finished, so it owned l_other at the moment of the
  // fork.
  l_release = true;
  l_holder.join();
  ReleaseMutex(l_mine);
  for (HANDLE l_mutex : {l_mine, l_other, l_taken}) CloseHandle(l_mutex);
}

}  // namespace
