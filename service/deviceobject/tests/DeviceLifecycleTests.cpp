// Opening, announcement, unplug and replug, device stop.
#include <atomic>
#include <thread>

#include "DeviceTestFixture.h"
#include "test_env.h"

namespace {

using Names = std::vector<std::string>;

// Logged by a plug event that finds the opening thread still running.
const char* const kWaitingForTheOpening =
    "Starting process is running ... : wait until it is finished.";

TEST_F(DeviceObjectTest, PluggedScannerIsOpenedInitialisedAndAnnounced) {
  openDevice();
  // Five characters and 251 more make a serial number of 256, so one cut short anywhere on the way
  // would show.
  EXPECT_EQ(m_object->getSerialNumber(), "FAKE-" + std::string(251, 'S'));
  EXPECT_EQ(eventNumbers(), std::vector<int>({DEVICE_EVENT_READY}));
  ASSERT_EQ(fake::count("BDS_SetParametersForLiveMode"), 1);
  // The opening sets the live mode before there is a capture request, with the sampling of 4 that
  // is also the fallback for unknown video formats.
  EXPECT_EQ(fake::calls("BDS_SetParametersForLiveMode")[0].m_b, 4);
  // A line of level 0 is written once, not again at level 1.
  const std::string l_log = dravik_test::processFile("Trelm.log");
  const size_t l_first = l_log.find("DRVK detected. ");
  ASSERT_NE(l_first, std::string::npos);
  EXPECT_EQ(l_log.find("DRVK detected. ", l_first + 1), std::string::npos);
  // Announced again once the Device Manager is connected.
  m_object->checkDeviceConnected();
  EXPECT_EQ(eventNumbers(), std::vector<int>({DEVICE_EVENT_READY, DEVICE_EVENT_READY}));
}

// At the start a plug status of 0 or 1 is enough to try the opening; 2 and 3 are not. Status 1
// must stay the last case, because the end of the test needs a scanner that is still initialised.
TEST_F(DeviceObjectTest, PlugCheckAtStartIsLenientAndSkipsAnInitialisedScanner) {
  struct Case {
    int m_plugStatus;
    bool m_opens;
  };
  // Status 0 opens, then the strict check finds no scanner and closes it again.
  for (const Case& l_case : {Case{0, true}, Case{2, false}, Case{3, false}, Case{1, true}}) {
    fake::reset();
    fake::setPlugStatus(l_case.m_plugStatus);
    m_object->startDevice();
    if (l_case.m_opens) {
      // The opening runs on its own thread and ends in one of two ways: status 1 reaches the
      // question about the finger filtering, status 0 reaches the close. Whichever comes makes the
      // sum positive.
      EXPECT_TRUE(waitFor([] {
        return fake::count("BDS_IsFingerFilteringActivated") +
                   fake::count("BDS_CloseUnpluggedDevice") >
               0;
      }));
    }
    EXPECT_EQ(fake::count("BDS_OpenDeviceStandBy"), l_case.m_opens ? 1 : 0) << l_case.m_plugStatus;
  }
  // The last case left the scanner initialised: a later cycle only registers the callbacks.
  ASSERT_EQ(m_object->getDeviceState(), DEVICE_STATE_INITIALISED);
  fake::clearCalls();
  m_object->startDevice();
  EXPECT_EQ(fake::count("BDS_OpenDeviceStandBy"), 0);
  EXPECT_EQ(fake::count("BDS_DefineDeviceNotificationProcess"), 1);
}

// How far the opening got decides the state it leaves. A failure up to the descriptor ends in
// DEVICE_STATE_NONE, one after it in DEVICE_STATE_OPENED, and in neither case is the scanner
// announced.
TEST_F(DeviceObjectTest, OpeningFailuresEndInTheirStateWithoutAnnouncement) {
  struct Case {
    const char* m_function;
    int m_result;
    int m_state;
  };
  const Case l_cases[] = {
      {"BDS_OpenDeviceStandBy", RC_INVALID_DEVICE_TYPE, DEVICE_STATE_NONE},
      {"BDS_OpenDeviceStandBy", RC_DEVICE_ALREADY_OPEN, DEVICE_STATE_NONE},
      {"BDS_GetBiometricDeviceDescriptor", RC_INVALID_DEVICE_HANDLE, DEVICE_STATE_NONE},
      {"BDS_DefineLiveProcess", RC_INVALID_DEVICE_HANDLE, DEVICE_STATE_OPENED},
      {"BDS_SetParametersForLiveMode", RC_INVALID_DEVICE_HANDLE, DEVICE_STATE_OPENED},
  };
  for (const Case& l_case : l_cases) {
    SCOPED_TRACE(l_case.m_function);
    fake::reset();
    clearEvents();
    fake::queueResults(l_case.m_function, {l_case.m_result});
    fake::fireArrival();  // nothing registered yet: no effect
    m_object->startDevice();
    ASSERT_TRUE(waitFor([&] { return m_object->getDeviceState() != DEVICE_STATE_OPENING; }));
    // The opening thread leaves state 1 before it closes a scanner whose descriptor failed.
    const bool l_closes = l_case.m_function == std::string("BDS_GetBiometricDeviceDescriptor");
    // The state changes before the opening thread has finished, so each outcome waits for the last
    // call it makes. A scanner that never opened has no such call, and its wait is over at once.
    ASSERT_TRUE(waitFor([&] {
      if (l_closes) return fake::count("BDS_CloseDeviceStandBy") > 0;
      return l_case.m_state == DEVICE_STATE_NONE ||
             fake::count("BDS_IsFingerFilteringActivated") > 0;
    }));
    EXPECT_EQ(m_object->getDeviceState(), l_case.m_state);
    EXPECT_TRUE(events().empty());
    // Only a scanner that was opened and then left in state 0 needs closing.
    EXPECT_EQ(fake::count("BDS_CloseDeviceStandBy"), l_closes ? 1 : 0);
    // A later cycle opens a scanner left in state 0 again; state 2 waits for an unplug.
    m_object->startDevice();
    EXPECT_TRUE(waitFor([&] { return m_object->getDeviceState() != DEVICE_STATE_OPENING; }));
    EXPECT_EQ(fake::count("BDS_OpenDeviceStandBy"), l_case.m_state == DEVICE_STATE_NONE ? 2 : 1);
    // Brings the scanner back to DEVICE_STATE_NONE for the next case, whether the second start
    // opened it or it was left half opened.
    fake::fireRemoval();
    EXPECT_TRUE(waitFor([&] { return m_object->getDeviceState() == DEVICE_STATE_NONE; }));
  }
}

// An open that reports an unplugged device is closed and tried again. Two such answers and then a
// success make three opens and two closes, so one open remains.
TEST_F(DeviceObjectTest, OpenRepeatedWhileReplugReportedDuringIt) {
  fake::queueResults("BDS_OpenDeviceStandBy",
                     {RC_DEVICE_WAS_UNPLUGGED, RC_DEVICE_WAS_UNPLUGGED, 0});
  openDevice();
  EXPECT_EQ(fake::count("BDS_OpenDeviceStandBy"), 3);
  EXPECT_EQ(fake::count("BDS_CloseDeviceStandBy"), 2);
}

// The scanner was never announced, so its loss is not announced either. It is closed before the
// live callback is set up.
TEST_F(DeviceObjectTest, ScannerGoneDuringOpeningIsClosedAsUnplugged) {
  fake::setPlugStatus(0);  // lenient check opens, strict check says gone
  m_object->startDevice();
  ASSERT_TRUE(waitFor([] { return fake::count("BDS_CloseUnpluggedDevice") == 1; }));
  EXPECT_TRUE(waitFor([&] { return m_object->getDeviceState() == DEVICE_STATE_NONE; }));
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(fake::count("BDS_DefineLiveProcess"), 0);
}

// An arrival during the opening must neither start a second one nor get lost. It waits for the
// opening to end, finds the scanner initialised and leaves it alone.
TEST_F(DeviceObjectTest, SecondArrivalWaitsForTheOpeningAndDoesNotReopen) {
  fake::holdOpen(true);
  m_object->startDevice();
  ASSERT_TRUE(waitFor([&] { return m_object->getDeviceState() == DEVICE_STATE_OPENING; }));
  // The arrival blocks until the opening has ended, so it needs a thread of its own while this one
  // releases the opening.
  std::thread l_second([] { fake::fireArrival(); });
  // The log line proves that the arrival met the running opening. Released earlier, the opening
  // might be over before the arrival comes, and the waiting would go untested.
  ASSERT_TRUE(waitFor([] { return logShows(kWaitingForTheOpening); }));
  fake::holdOpen(false);
  l_second.join();
  EXPECT_EQ(m_object->getDeviceState(), DEVICE_STATE_INITIALISED);
  EXPECT_EQ(fake::count("BDS_OpenDeviceStandBy"), 1);
}

// A removal does not break off the opening. It waits for its end, so the scanner is still
// announced as ready, then as gone, and closed once.
TEST_F(DeviceObjectTest, RemovalDuringOpeningClosesWhatTheOpeningReached) {
  fake::holdOpen(true);
  m_object->startDevice();
  ASSERT_TRUE(waitFor([&] { return m_object->getDeviceState() == DEVICE_STATE_OPENING; }));
  std::thread l_removal([] { fake::fireRemoval(); });
  ASSERT_TRUE(waitFor([] { return logShows(kWaitingForTheOpening); }));
  fake::holdOpen(false);
  l_removal.join();
  EXPECT_EQ(m_object->getDeviceState(), DEVICE_STATE_NONE);
  EXPECT_EQ(eventNumbers(), std::vector<int>({DEVICE_EVENT_READY, DEVICE_EVENT_GONE}));
  EXPECT_EQ(fake::count("BDS_CloseUnpluggedDevice"), 1);
  // The serial number goes with the scanner, so the one that was removed is no longer reported.
  EXPECT_TRUE(m_object->getSerialNumber().empty());
}

// The object must return to its first state after a removal, so that an arrival opens and
// announces the scanner as if it were new.
TEST_F(DeviceObjectTest, UnplugAndReplug) {
  openDevice();
  fake::fireRemoval();
  EXPECT_EQ(m_object->getDeviceState(), DEVICE_STATE_NONE);
  fake::fireRemoval();  // already gone: nothing more
  EXPECT_EQ(fake::count("BDS_CloseUnpluggedDevice"), 1);
  fake::fireArrival();
  ASSERT_TRUE(waitFor([&] { return m_object->getDeviceState() == DEVICE_STATE_INITIALISED; }));
  EXPECT_EQ(eventNumbers(),
            std::vector<int>({DEVICE_EVENT_READY, DEVICE_EVENT_GONE, DEVICE_EVENT_READY}));
  m_object->processConnectionEvent(7);  // not an event: ignored
  EXPECT_EQ(m_object->getDeviceState(), DEVICE_STATE_INITIALISED);
}

// The removal has to end the capture before it closes the scanner. The capture then ends silently:
// the loss is reported, not a failed capture.
TEST_F(DeviceObjectTest, RemovalDuringCaptureStopsItWithoutCaptureEvent) {
  openDevice();
  start(POSITION_RIGHT_SLAP);
  // Needed because fireRemoval holds this thread until the capture has ended, and the capture ends
  // only through the answer to a live callback.
  std::thread l_halcore([&] {
    // Halcore keeps calling back until the detection is stopped.
    while (fake::detectionWaiting() || m_object->isCaptureRunning()) {
      live();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  fake::fireRemoval();
  l_halcore.join();
  EXPECT_FALSE(m_object->isCaptureRunning());
  EXPECT_EQ(eventNumbers(), std::vector<int>({DEVICE_EVENT_READY, DEVICE_EVENT_GONE}));
  EXPECT_EQ(fake::count("BDS_CloseUnpluggedDevice"), 1);
  EXPECT_EQ(fake::count("BDS_StopAcq"), 0);   // the scanner is gone
  EXPECT_EQ(m_object->getSample(), nullptr);  // the request was dropped
}

// The first object never opened a scanner and must not close one. The second did, and its
// destructor makes the one close that is counted at the end.
TEST_F(DeviceObjectTest, DestructionClosesOnlyAnOpenScanner) {
  delete m_object;
  EXPECT_EQ(fake::count("BDS_CloseDeviceStandBy"), 0);
  // Created without a callback: the opening still runs to its end, there is just nobody to tell.
  m_object = DeviceObject::createInstance(nullptr, nullptr);
  EXPECT_EQ(DeviceObject::getInstance(), m_object);
  m_object->startDevice();
  // Deleting before this point could meet an opening that is not finished, and the test is about a
  // scanner that is open.
  ASSERT_TRUE(waitFor([] { return fake::count("BDS_IsFingerFilteringActivated") > 0; }));
  delete m_object;
  m_object = DeviceObject::createInstance(nullptr, nullptr);
  EXPECT_EQ(fake::count("BDS_CloseDeviceStandBy"), 1);
}

// The strict check accepts status 1 alone, the lenient one also 0. Other values, negative ones
// included, count as not connected in both.
TEST_F(DeviceObjectTest, ListenerReadsThePlugStatus) {
  DeviceListener l_listener(m_object);
  const struct {
    int m_status;
    bool m_strict;
    bool m_lenient;
  } l_cases[] = {{1, true, true}, {0, false, true}, {2, false, false}, {-1, false, false}};
  for (const auto& l_case : l_cases) {
    fake::setPlugStatus(l_case.m_status);
    EXPECT_EQ(l_listener.isDeviceConnected(true), l_case.m_strict) << l_case.m_status;
    EXPECT_EQ(l_listener.isDeviceConnected(false), l_case.m_lenient) << l_case.m_status;
  }
}

// The reader may see an empty string after a removal or the whole serial number after an arrival,
// but never a mixture. Its length of 256 characters makes a torn copy likely to be noticed.
TEST_F(DeviceObjectTest, SerialNumberIsReadWhileArrivalsAndRemovalsRewriteIt) {
  openDevice();
  const std::string l_serial = m_object->getSerialNumber();
  std::atomic<bool> l_done{false};
  std::thread l_reader([&] {
    // What GetInformation asks for on the queue thread at any moment.
    while (!l_done) {
      const std::string l_read = m_object->getSerialNumber();
      EXPECT_TRUE(l_read.empty() || l_read == l_serial) << l_read.size();
    }
  });
  for (int l_cycle = 0; l_cycle < 50; ++l_cycle) {
    fake::fireRemoval();
    fake::fireArrival();
    // The arrival returns before the opening has finished. Waiting here gives each cycle a
    // complete write and a complete clearing of the serial number.
    ASSERT_TRUE(waitFor([&] { return m_object->getDeviceState() == DEVICE_STATE_INITIALISED; }));
  }
  // The reader loops until it sees this, so it must be set before the join, which would otherwise
  // never return.
  l_done = true;
  l_reader.join();
  EXPECT_EQ(m_object->getSerialNumber(), l_serial);
}

}  // namespace
