// Named events: reset modes, wait-any, names, Halcore's event arrays.
#include "tessel.h"

#include <gtest/gtest.h>

#include "test_wait.h"

#include <atomic>
#include <thread>

namespace {

// Takes the reset mode before the initial state, while createWindowsEvent takes them the other way
// round. The result is null when no event was created.
HANDLE makeEvent(const char* i_name, int i_manual, int i_initial = 0) {
  HANDLE l_event = nullptr;
  createWindowsEvent(&l_event, i_initial, i_manual, i_name);
  return l_event;
}

// m_secondWait is what a second wait returns after the first one has succeeded: a timeout if the
// first used up the signal, the same index again if it did not.
struct ResetCase {
  const char* m_label;
  int m_manual;
  uint32_t m_secondWait;
};

class EventReset : public testing::TestWithParam<ResetCase> {};

TEST_P(EventReset, WaitAnyConsumesOnlyAnAutoResetEvent) {
  const ResetCase& l_case = GetParam();
  // The first event is never set, so the index 1 returned below shows that the wait reports the
  // position in the array.
  HANDLE l_events[2] = {makeEvent("ResetOther", 0), makeEvent("ResetSubject", l_case.m_manual)};
  ASSERT_NE(l_events[0], nullptr);
  ASSERT_NE(l_events[1], nullptr);
  ASSERT_EQ(SetEvent(l_events[1]), 1);
  EXPECT_EQ(WaitForMultipleObjects(2, l_events, 0, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(2, l_events, 0, 0), l_case.m_secondWait);
  // Needed for the manual row, whose event would stay signalled; in the auto row the first wait
  // has already cleared it.
  ResetEvent(l_events[1]);
  EXPECT_EQ(WaitForMultipleObjects(2, l_events, 0, 0), WAIT_TIMEOUT);
  for (HANDLE l_event : l_events) CloseHandle(l_event);
}

INSTANTIATE_TEST_SUITE_P(Modes, EventReset,
                         testing::Values(ResetCase{"Auto", 0, WAIT_TIMEOUT},
                                         ResetCase{"Manual", 1, WAIT_OBJECT_0 + 1}),
                         [](const testing::TestParamInfo<ResetCase>& i_info) {
                           return i_info.param.m_label;
                         });

// The events are set in the order C, B, but the waits return B first, because array order decides.
// The third wait times out, which shows that each earlier one used up exactly one signal.
TEST(Event, WaitAnyTakesTheFirstSignalledAndLeavesTheOthers) {
  HANDLE l_events[3] = {makeEvent("AnyA", 0), makeEvent("AnyB", 0), makeEvent("AnyC", 0)};
  SetEvent(l_events[2]);
  SetEvent(l_events[1]);
  EXPECT_EQ(WaitForMultipleObjects(3, l_events, 0, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, l_events, 0, 0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForMultipleObjects(3, l_events, 0, 0), WAIT_TIMEOUT);
  for (HANDLE l_event : l_events) CloseHandle(l_event);
}

TEST(Event, ASetFromAnotherThreadWakesAWaitAny) {
  HANDLE l_events[2] = {makeEvent("WakeA", 0), makeEvent("WakeB", 1)};
  // Read before the setter starts, because inside its lambda the call would give the setter's own
  // id.
  const pid_t l_waiter = dravik_test::threadId();
  std::thread l_setter([&] {
    // The set is held back until the main thread sleeps. Set any earlier, the event would be found
    // signalled at once and no wake-up would be tested.
    dravik_test::eventually([&] { return dravik_test::threadAsleep(l_waiter); });
    SetEvent(l_events[1]);
  });
  // The 10 seconds only bound a failing run; a passing one returns as soon as the event is set.
  EXPECT_EQ(WaitForMultipleObjects(2, l_events, 0, 10000), WAIT_OBJECT_0 + 1);
  l_setter.join();
  for (HANDLE l_event : l_events) CloseHandle(l_event);
}

TEST(Event, AnAutoResetEventReleasesOneWaiterPerSet) {
  HANDLE l_event = makeEvent("OnePerSet", 0);
  std::atomic<int> l_woken{0};
  // 0 means the thread has not started yet; each waiter stores its id just before it waits.
  std::atomic<pid_t> l_ids[2] = {{0}, {0}};
  std::thread l_waiters[2];
  for (int l_i = 0; l_i < 2; ++l_i) {
    l_waiters[l_i] = std::thread([&, l_i] {
      l_ids[l_i] = dravik_test::threadId();
      if (WaitForSingleObject(l_event, 10000) == WAIT_OBJECT_0) ++l_woken;
    });
  }
  // Both wait before the set.
  EXPECT_TRUE(dravik_test::eventually([&] {
    // An id shows that a waiter has started, and being asleep that it has reached the wait.
    // Without both, a late waiter could take the signal without ever having been woken.
    return l_ids[0] && l_ids[1] && dravik_test::threadAsleep(l_ids[0]) &&
           dravik_test::threadAsleep(l_ids[1]);
  }));
  SetEvent(l_event);
  EXPECT_TRUE(dravik_test::eventually([&] { return l_woken > 0; }));
  // Time for a wrong second wake-up to show: a load can only hide that fault, not invent it.
  Sleep(50);
  EXPECT_EQ(l_woken.load(), 1);
  // Releases the waiter that the first set left asleep; otherwise the join below would last until
  // its wait times out.
  SetEvent(l_event);
  for (auto& l_waiter : l_waiters) l_waiter.join();
  EXPECT_EQ(l_woken.load(), 2);
  CloseHandle(l_event);
}

TEST(Event, TimedWaitTimesOut) {
  HANDLE l_event = makeEvent(nullptr, 1);
  const uint64_t l_start = GetTickCount64();
  EXPECT_EQ(WaitForSingleObject(l_event, 60), WAIT_TIMEOUT);
  // Only the lower bound is checked, since a busy machine may wake the thread much later than
  // asked.
  EXPECT_GE(GetTickCount64() - l_start, 60u);
  CloseHandle(l_event);
}

// Follows one name through two objects. The second creation asks for auto-reset and signalled but
// gets the existing manual-reset, unsignalled event; once both handles are closed, the name leads
// to a new object that takes its own arguments.
TEST(Event, SameNameSameObjectAndAFreshOneAfterTheLastClose) {
  HANDLE l_first = makeEvent("Shared", 1, 0);
  HANDLE l_second = makeEvent("Shared", 0, 1);  // existing object: its state and mode stay
  EXPECT_EQ(WaitForSingleObject(l_second, 0), WAIT_TIMEOUT);
  SetEvent(l_first);
  EXPECT_EQ(WaitForSingleObject(l_second, 0), WAIT_OBJECT_0);
  // An auto-reset event would have been cleared by the wait before, so this repeat tells the two
  // modes apart.
  EXPECT_EQ(WaitForSingleObject(l_second, 0), WAIT_OBJECT_0) << "still manual-reset";
  CloseHandle(l_first);
  EXPECT_EQ(WaitForSingleObject(l_second, 0), WAIT_OBJECT_0) << "survives one close";
  CloseHandle(l_second);
  // The old event was manual-reset and signalled, this one is asked to be neither, so any leftover
  // of the old one would show in the waits below.
  HANDLE l_fresh = makeEvent("Shared", 0, 0);
  EXPECT_EQ(WaitForSingleObject(l_fresh, 0), WAIT_TIMEOUT) << "a new object, not signalled";
  SetEvent(l_fresh);
  EXPECT_EQ(WaitForSingleObject(l_fresh, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(l_fresh, 0), WAIT_TIMEOUT) << "auto-reset, as created";
  CloseHandle(l_fresh);
}

TEST(Event, BadWaitArgumentsFail) {
  // One event more than the limit, so the over-limit case holds valid handles and can fail only
  // because of its count.
  HANDLE l_events[MAXIMUM_WAIT_OBJECTS + 1];
  // All events start signalled, so a call accepted by mistake would return an index instead of
  // WAIT_FAILED.
  for (auto& l_event : l_events) l_event = makeEvent(nullptr, 1, 1);
  // The handle decodes to generation 1 and position 0x99, the 153rd slot, so it resolves to
  // nothing while the table has fewer slots. The valid handle before it is signalled, yet the call
  // must fail as a whole.
  const HANDLE l_withStale[2] = {l_events[0], reinterpret_cast<HANDLE>(uintptr_t{0x100000099})};
  struct {
    uint32_t m_count;
    const HANDLE* m_handles;
    int m_waitAll;
  } const l_cases[] = {
      {0, l_events, 0},    {MAXIMUM_WAIT_OBJECTS + 1, l_events, 0},
      {2, nullptr, 0},     {2, l_events, 1},
      {2, l_withStale, 0},
  };
  for (const auto& l_case : l_cases) {
    EXPECT_EQ(WaitForMultipleObjects(l_case.m_count, l_case.m_handles, l_case.m_waitAll, 0),
              WAIT_FAILED)
        << l_case.m_count << " " << l_case.m_waitAll;
  }
  // Exactly the limit is still accepted, and the first of the signalled events wins.
  EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, l_events, 0, 0), WAIT_OBJECT_0);
  for (HANDLE l_event : l_events) CloseHandle(l_event);
}

// Runs an event array through its life: empty slots, filled slots, refused slots and arrays,
// waits, and closing twice.
TEST(EventArray, SlotsAreCreatedClosedAndBoundsChecked) {
  HANDLE* l_array = nullptr;
  createWindowsEventsArray(&l_array, 2);
  ASSERT_NE(l_array, nullptr);
  EXPECT_EQ(l_array[0], nullptr);
  createWindowsEventMult(0, "SessionEvent", 0, l_array);
  createWindowsEventMult(1, "Local\\StopDVCapture", 1, l_array);
  createWindowsEventMult(2, "OutOfRange", 0, l_array);   // ignored
  createWindowsEventMult(-1, "OutOfRange", 0, l_array);  // ignored
  HANDLE l_foreign[1] = {nullptr};
  createWindowsEventMult(0, "NotOurs", 0, l_foreign);  // not from createWindowsEventsArray
  EXPECT_EQ(l_foreign[0], nullptr);

  // The name already belongs to slot 1, so this is a second handle to the same event and the
  // auto-reset asked for here has no effect.
  HANDLE l_stop = makeEvent("Local\\StopDVCapture", 0);
  SetEvent(l_stop);
  EXPECT_EQ(WaitForMultipleObjects(2, l_array, 0, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(2, l_array, 0, 0), WAIT_OBJECT_0 + 1) << "slot 1 is manual";
  SetEvent(l_array[0]);
  EXPECT_EQ(WaitForSingleObject(l_array[0], 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(l_array[0], 0), WAIT_TIMEOUT) << "slot 0 is auto-reset";

  // The handle is copied because closing the array sets the pointer to null; the copy then shows
  // that the slot's handle was closed too.
  HANDLE l_session = l_array[0];
  closeWindowsEventsArray(&l_array);
  EXPECT_EQ(l_array, nullptr);
  EXPECT_EQ(WaitForSingleObject(l_session, 0), WAIT_FAILED);
  // Closing the array gave up only one of the two handles of this event, so it is still there and
  // still signalled.
  EXPECT_EQ(WaitForSingleObject(l_stop, 0), WAIT_OBJECT_0) << "our own handle stays open";
  CloseHandle(l_stop);
  closeWindowsEventsArray(&l_array);  // already closed: nothing happens

  // A pointer that is not null to begin with proves that a refused count sets it to null. The
  // counts are zero, a negative one and 1073741824, far too many.
  HANDLE* l_none = reinterpret_cast<HANDLE*>(1);
  for (int l_count : {0, -1, 1 << 30}) {
    createWindowsEventsArray(&l_none, l_count);
    EXPECT_EQ(l_none, nullptr) << l_count;
  }
}

}  // namespace
