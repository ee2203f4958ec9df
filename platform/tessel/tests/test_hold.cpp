// The C++ owners: a hold counts an abandoned mutex as taken and a time-out as not, releases
// exactly what it took, and a handle owner closes its handle.
#include "tessel_hold.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Whether another thread can take i_mutex at once (and gives it back).
bool freeForOthers(tessel::Mutex& i_mutex) {
  // A mutex can be taken again by the thread that owns it, so asking from the caller's own thread
  // would succeed even while it is held. The probe therefore runs on a thread of its own, and the
  // join makes l_taken readable here without an atomic.
  bool l_taken = false;
  std::thread([&] {
    // The time-out of 0 makes this a poll. The hold must end before the thread does: a thread that
    // ends as owner would leave the mutex abandoned and change what the next wait reports.
    tessel::Hold l_hold(i_mutex, 0);
    l_taken = l_hold.taken();
  }).join();
  return l_taken;
}

TEST(TesselHold, HoldsForItsScopeAndAcrossReleaseAndRetake) {
  tessel::Mutex l_mutex("HoldScope");
  ASSERT_TRUE(l_mutex);
  {
    tessel::Hold l_hold(l_mutex);
    ASSERT_TRUE(l_hold.taken());
    EXPECT_EQ(l_hold.waitResult(), WAIT_OBJECT_0);
    EXPECT_FALSE(freeForOthers(l_mutex));
    // An early release leaves the hold usable. After retake() the end of the scope has to release
    // exactly once more, which the probe behind the block checks.
    l_hold.release();
    EXPECT_FALSE(l_hold.taken());
    EXPECT_TRUE(freeForOthers(l_mutex));
    EXPECT_TRUE(l_hold.retake());
    EXPECT_FALSE(freeForOthers(l_mutex));
  }
  EXPECT_TRUE(freeForOthers(l_mutex));
}

TEST(TesselHold, TimeOutIsNotTakenAndReleasesNothing) {
  tessel::Mutex l_mutex("HoldTimeOut");
  tessel::Hold l_mine(l_mutex);
  ASSERT_TRUE(l_mine.taken());
  std::thread([&] {
    tessel::Hold l_other(l_mutex, 10);
    EXPECT_FALSE(l_other.taken());
    EXPECT_EQ(l_other.waitResult(), WAIT_TIMEOUT);
    l_other.release();  // a release of nothing taken leaves the owner's hold alone
  }).join();
  // By now l_other has gone through both its explicit release() and its destructor, and neither
  // may have touched the ownership of l_mine.
  EXPECT_FALSE(freeForOthers(l_mutex));
}

TEST(TesselHold, AbandonedMutexCountsAsTaken) {
  tessel::Mutex l_mutex("HoldAbandoned");
  // A thread that ends owning the mutex abandons it.
  std::thread([&] { WaitForSingleObject(l_mutex.handle(), INFINITE); }).join();
  // The wait has a limit so that an abandonment that goes unnoticed fails the test instead of
  // hanging it.
  tessel::Hold l_hold(l_mutex, 1000);
  EXPECT_EQ(l_hold.waitResult(), WAIT_ABANDONED);
  EXPECT_TRUE(l_hold.taken());
  EXPECT_FALSE(freeForOthers(l_mutex));
}

TEST(TesselHold, MutexNeverOpenedIsNeverTaken) {
  tessel::Mutex l_mutex;
  // With no handle behind the mutex the wait fails at once, and the result tells this case apart
  // from a time-out.
  tessel::Hold l_hold(l_mutex);
  EXPECT_FALSE(l_hold.taken());
  EXPECT_EQ(l_hold.waitResult(), WAIT_FAILED);
}

TEST(TesselHandle, ClosesWhatItOwnsOnceAndMovesOwnership) {
  HANDLE l_raw = nullptr;
  // The second argument is the starting state: 1 here, so the wait at once succeeds, and 0 further
  // down, where it times out.
  createWindowsEvent(&l_raw, 1, 1, "HandleOwned");
  ASSERT_NE(l_raw, nullptr);
  {
    tessel::Handle l_first(l_raw);
    tessel::Handle l_second(std::move(l_first));
    EXPECT_FALSE(l_first);
    EXPECT_EQ(l_second.get(), l_raw);
    EXPECT_EQ(WaitForSingleObject(l_raw, 0), WAIT_OBJECT_0);
  }
  // l_raw still has the old value, so waiting on it shows whether the handle was closed. Closing
  // happens once, by l_second, as the move left l_first empty.
  EXPECT_EQ(WaitForSingleObject(l_raw, 0), WAIT_FAILED) << "closed with its owner";
  tessel::Handle l_kept;
  createWindowsEvent(&l_raw, 0, 1, "HandleReleased");
  l_kept.reset(l_raw);
  // After release() the handle belongs to the caller again, which is why the test closes l_raw
  // itself at the end.
  EXPECT_EQ(l_kept.release(), l_raw);
  EXPECT_FALSE(l_kept);
  EXPECT_EQ(WaitForSingleObject(l_raw, 0), WAIT_TIMEOUT) << "released, not closed";
  CloseHandle(l_raw);
}

TEST(TesselHandle, MadeEventKeepsItsStateAndResetMode) {
  tessel::Handle l_manual = tessel::makeEvent(false, true, "HandleMadeManual");
  ASSERT_TRUE(l_manual);
  EXPECT_EQ(WaitForSingleObject(l_manual.get(), 0), WAIT_TIMEOUT) << "made non-signalled";
  SetEvent(l_manual.get());
  EXPECT_EQ(WaitForSingleObject(l_manual.get(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(l_manual.get(), 0), WAIT_OBJECT_0) << "manual reset: stays set";
  tessel::Handle l_auto = tessel::makeEvent(true, false, "HandleMadeAuto");
  ASSERT_TRUE(l_auto);
  EXPECT_EQ(WaitForSingleObject(l_auto.get(), 0), WAIT_OBJECT_0) << "made signalled";
  EXPECT_EQ(WaitForSingleObject(l_auto.get(), 0), WAIT_TIMEOUT) << "auto reset: the wait took it";
}

}  // namespace
