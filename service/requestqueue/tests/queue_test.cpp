// The request queue: order and pace of handling, discarding, the GetFrame bound, ownership.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "BERRequest.h"
#include "RequestsQueue.h"
#include "XMLObject.h"

namespace {

using Clock = std::chrono::steady_clock;

// Requests are destroyed on the queue thread as well as on the test thread, hence the atomic. Both
// test classes add to it, so a total covers XML and BER requests together.
std::atomic<int> g_i_destroyed{0};

// The tag tells apart messages of the same type, and the counting destructor lets a test see that
// a request given to the queue was really deleted.
class TestMessage : public XMLObject {
 public:
  explicit TestMessage(int i_type, int i_tag = 0) : XMLObject(i_type), m_tag(i_tag) {}
  ~TestMessage() override { ++g_i_destroyed; }
  int m_tag;
};

// The BER counterpart of TestMessage. The request code set here is what the queue uses to choose
// between the GetFrame and GetSample handlers.
class TestBerRequest : public BERRequest {
 public:
  explicit TestBerRequest(int i_code, int i_tag = 0) : m_tag(i_tag) { setRequestCode(i_code); }
  ~TestBerRequest() override { ++g_i_destroyed; }
  int m_tag;
};

// Type and tag are copied out because the request itself is deleted as soon as it has been
// recorded.
struct Handled {
  int m_type;
  int m_tag;
  Clock::time_point m_at;
};

// Stands in for the manager: records each handled request and destroys it, as handlers do.
class FakeManager {
 public:
  FakeManager() {
    // One callback can serve all the XML slots because the message carries its own type. The two
    // BER slots need a callback each, since there the slot called is what tells the type.
    XmlRequestHandler* const l_xml[] = {
        &m_handlers.m_sendArrivalRequest, &m_handlers.m_sendRemovalRequest,
        &m_handlers.m_cmdStartCapture,    &m_handlers.m_cmdForceCapture,
        &m_handlers.m_cmdStopCapture,     &m_handlers.m_cmdSubscribe,
        &m_handlers.m_cmdGetInformation,  &m_handlers.m_cmdSetCaptureParameters,
        &m_handlers.m_cmdCalibrateDevice, &m_handlers.m_cmdSetLedsState,
        &m_handlers.m_cmdSetBuzzer};
    for (XmlRequestHandler* l_slot : l_xml) *l_slot = onXml;
    m_handlers.m_cmdGetFrame = onGetFrame;
    m_handlers.m_cmdGetSample = onGetSample;
    // The callbacks cast this pointer back to FakeManager, so the object must stay at the same
    // address and alive while a queue can still call them.
    m_handlers.m_context = this;
  }

  // Returns a copy made under the lock, so a test can index it while the queue thread goes on
  // appending.
  std::vector<Handled> handled() {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    return m_handled;
  }
  // Polls about once a millisecond and gives up after 5000 passes, so a stuck queue fails the test
  // instead of hanging it. Having more entries than asked for also counts as success.
  bool waitForCount(size_t i_count) {
    for (int l_pass = 0; l_pass < 5000 && handled().size() < i_count; ++l_pass)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return handled().size() >= i_count;
  }

  RequestHandlers m_handlers;
  // Number of record calls in progress. If two ran at once, the later increment would see 2 and
  // set m_overlapped, which is not cleared again.
  std::atomic<int> m_running{0};
  std::atomic<bool> m_overlapped{false};
  // Optional hook run on the handling thread. It is read without a lock, so set it before the
  // queue is started.
  std::function<void(int)> m_onHandled;

 private:
  void record(int i_type, int i_tag) {
    if (++m_running > 1) m_overlapped = true;
    {
      // The lock covers only the append. It is released before the hook runs, so a hook may call
      // handled() without deadlocking on this mutex.
      std::lock_guard<std::mutex> l_lock(m_mutex);
      m_handled.push_back({i_type, i_tag, Clock::now()});
    }
    if (m_onHandled) m_onHandled(i_type);
    --m_running;
  }
  // The cast holds because the tests queue only TestMessage objects by the XML route. Deleting
  // here ends the ownership that passed from the test to the queue and on to the handler.
  static void onXml(void* i_context, XMLObject* i_message) {
    auto* l_message = static_cast<TestMessage*>(i_message);
    static_cast<FakeManager*>(i_context)->record(l_message->getType(), l_message->m_tag);
    delete l_message;
  }
  // The type comes from the slot that was called, not from the request code, so a test can check
  // which handler the queue chose.
  static void onBer(void* i_context, BERRequest* i_request, int i_type) {
    auto* l_request = static_cast<TestBerRequest*>(i_request);
    static_cast<FakeManager*>(i_context)->record(i_type, l_request->m_tag);
    delete l_request;
  }
  static void onGetFrame(void* i_context, BERRequest* i_request) {
    onBer(i_context, i_request, REQUEST_TYPE_GET_FRAME);
  }
  static void onGetSample(void* i_context, BERRequest* i_request) {
    onBer(i_context, i_request, REQUEST_TYPE_GET_SAMPLE);
  }

  std::mutex m_mutex;
  std::vector<Handled> m_handled;
};

class QueueTest : public ::testing::Test {
 protected:
  void SetUp() override { g_i_destroyed = 0; }

  // Three GetFrame, a SetBuzzer and a GetSample waiting in a queue that is not running.
  void fillWaiting() {
    for (int l_frame = 0; l_frame < 3; ++l_frame)
      ASSERT_TRUE(m_queue->addBERRequest(new TestBerRequest(BER_REQUEST_GET_FRAME)));
    ASSERT_TRUE(m_queue->addRequest(new TestMessage(XML_TYPE_COMMAND_SET_BUZZER)));
    ASSERT_TRUE(m_queue->addBERRequest(new TestBerRequest(BER_REQUEST_GET_SAMPLE)));
  }

  FakeManager m_manager;
  // Declared after m_manager so that it is destroyed first, while the manager its handlers point
  // to still exists.
  std::unique_ptr<RequestsQueue> m_queue = std::make_unique<RequestsQueue>(m_manager.m_handlers);
};

// Everything is queued before start(), which fixes the arrival order. The tags 0 to 3 then have to
// come back in sequence, with at least 10 ms between neighbouring entries.
TEST_F(QueueTest, HandlesInArrivalOrderOnePerPass) {
  const int kTypes[] = {XML_TYPE_COMMAND_START_CAPTURE, XML_TYPE_COMMAND_GET_INFORMATION,
                        XML_TYPE_COMMAND_SET_LEDS_STATE};
  for (int l_index = 0; l_index < 3; ++l_index)
    ASSERT_TRUE(m_queue->addRequest(new TestMessage(kTypes[l_index], l_index)));
  ASSERT_TRUE(m_queue->addBERRequest(new TestBerRequest(BER_REQUEST_GET_FRAME, 3)));
  ASSERT_TRUE(m_queue->start());
  EXPECT_EQ(m_queue->getState(), QUEUE_STATE_RUNNING);
  ASSERT_TRUE(m_manager.waitForCount(4));
  const auto l_handled = m_manager.handled();
  const int kExpected[] = {kTypes[0], kTypes[1], kTypes[2], REQUEST_TYPE_GET_FRAME};
  for (int l_index = 0; l_index < 4; ++l_index) {
    EXPECT_EQ(l_handled[l_index].m_type, kExpected[l_index]);
    EXPECT_EQ(l_handled[l_index].m_tag, l_index);
    if (l_index > 0) {
      EXPECT_GE(l_handled[l_index].m_at - l_handled[l_index - 1].m_at,
                std::chrono::milliseconds(10));
    }
  }
  m_queue->stop();
  EXPECT_EQ(m_queue->getState(), QUEUE_STATE_STOPPED);
}

TEST_F(QueueTest, DiscardingTypesDropEveryWaitingRequestUnanswered) {
  // Each case adds one message behind the five from fillWaiting. A discarding type leaves only
  // itself, so 1 waits and 5 are destroyed; for the others 6 wait and none is destroyed.
  struct Case {
    int m_type;
    bool m_discards;
  } const kCases[] = {{XML_TYPE_COMMAND_STOP_CAPTURE, true},
                      {XML_TYPE_COMMAND_FORCE_CAPTURE, true},
                      {XML_TYPE_DM_EVENT_REQUEST_ARRIVAL, true},
                      {XML_TYPE_DM_EVENT_REQUEST_REMOVAL, true},
                      {XML_TYPE_COMMAND_START_CAPTURE, false},
                      {XML_TYPE_COMMAND_SUBSCRIBE, false},
                      {XML_TYPE_COMMAND_SET_CAPTURE_PARAMETERS, false},
                      {XML_TYPE_COMMAND_CALIBRATE_DEVICE, false},
                      {XML_TYPE_COMMAND_SET_BUZZER, false}};
  for (const Case& l_case : kCases) {
    SCOPED_TRACE(l_case.m_type);
    FakeManager l_manager;
    m_queue = std::make_unique<RequestsQueue>(l_manager.m_handlers);
    // Reset only after the previous queue has been replaced, so that anything deleted with that
    // queue is not counted for this case.
    g_i_destroyed = 0;
    fillWaiting();
    ASSERT_TRUE(m_queue->addRequest(new TestMessage(l_case.m_type, 99)));
    EXPECT_EQ(m_queue->waitingCount(), l_case.m_discards ? 1 : 6);
    EXPECT_EQ(g_i_destroyed, l_case.m_discards ? 5 : 0);
    ASSERT_TRUE(m_queue->start());
    ASSERT_TRUE(l_manager.waitForCount(l_case.m_discards ? 1 : 6));
    m_queue->stop();
    const auto l_handled = l_manager.handled();
    ASSERT_EQ(l_handled.size(), l_case.m_discards ? 1u : 6u);
    // The added message must come last in both outcomes: alone after a discard, or behind the five
    // older requests.
    EXPECT_EQ(l_handled.back().m_type, l_case.m_type);
    EXPECT_EQ(l_handled.back().m_tag, 99);
  }
}

TEST_F(QueueTest, RequestCodeOneIsAGetFrameAndAnyOtherAGetSample) {
  // The last three values match neither named code. They show that GetSample is the fallback for
  // unknown codes, negative ones included.
  const int kCodes[] = {BER_REQUEST_GET_FRAME, BER_REQUEST_GET_SAMPLE, 2, -1, 1000};
  for (int l_index = 0; l_index < 5; ++l_index)
    ASSERT_TRUE(m_queue->addBERRequest(new TestBerRequest(kCodes[l_index], l_index)));
  ASSERT_TRUE(m_queue->start());
  ASSERT_TRUE(m_manager.waitForCount(5));
  const auto l_handled = m_manager.handled();
  for (int l_index = 0; l_index < 5; ++l_index) {
    EXPECT_EQ(l_handled[l_index].m_tag, l_index);
    EXPECT_EQ(l_handled[l_index].m_type,
              l_index == 0 ? REQUEST_TYPE_GET_FRAME : REQUEST_TYPE_GET_SAMPLE);
  }
}

TEST_F(QueueTest, AtMostAHundredGetFrameRequestsWait) {
  for (int l_frame = 0; l_frame < REQUESTS_QUEUE_MAX_WAITING_FRAMES; ++l_frame)
    ASSERT_TRUE(m_queue->addBERRequest(new TestBerRequest(BER_REQUEST_GET_FRAME)));
  // The refused request stays its caller's.
  TestBerRequest l_refused(BER_REQUEST_GET_FRAME);
  // The refused request lives on the stack, so the queue must neither keep nor delete it.
  EXPECT_FALSE(m_queue->addBERRequest(&l_refused));
  // Other requests are not bounded by the frame limit.
  ASSERT_TRUE(m_queue->addBERRequest(new TestBerRequest(BER_REQUEST_GET_SAMPLE)));
  ASSERT_TRUE(m_queue->addRequest(new TestMessage(XML_TYPE_COMMAND_GET_INFORMATION)));
  EXPECT_EQ(m_queue->waitingCount(), REQUESTS_QUEUE_MAX_WAITING_FRAMES + 2);

  // Each handled frame makes room for one more.
  ASSERT_TRUE(m_queue->start());
  ASSERT_TRUE(m_manager.waitForCount(1));
  m_queue->stop();
  // Read after stop(), because the queue may have handled more than one request by then. If it
  // handled 3, then 97 frames still wait, 3 more fit and the next one is refused.
  const size_t l_handled = m_manager.handled().size();
  // The frames were queued first, so while fewer than the limit have been handled, every handled
  // entry is a frame and has freed one place.
  ASSERT_LT(l_handled, size_t(REQUESTS_QUEUE_MAX_WAITING_FRAMES));
  for (size_t l_frame = 0; l_frame < l_handled; ++l_frame)
    ASSERT_TRUE(m_queue->addBERRequest(new TestBerRequest(BER_REQUEST_GET_FRAME)));
  TestBerRequest l_refusedAgain(BER_REQUEST_GET_FRAME);
  EXPECT_FALSE(m_queue->addBERRequest(&l_refusedAgain));

  // A discard empties the frame count too.
  ASSERT_TRUE(m_queue->addRequest(new TestMessage(XML_TYPE_COMMAND_STOP_CAPTURE)));
  // The queue is stopped, so no handling makes room here. The full number fits only if the discard
  // also reset the count of waiting frames.
  for (int l_frame = 0; l_frame < REQUESTS_QUEUE_MAX_WAITING_FRAMES; ++l_frame)
    ASSERT_TRUE(m_queue->addBERRequest(new TestBerRequest(BER_REQUEST_GET_FRAME)));
}

TEST_F(QueueTest, LiftedFrameLimitQueuesUpToItsCeiling) {
  for (int l_frame = 0; l_frame < REQUESTS_QUEUE_MAX_WAITING_FRAMES; ++l_frame)
    ASSERT_TRUE(m_queue->addBERRequest(new TestBerRequest(BER_REQUEST_GET_FRAME)));
  TestBerRequest l_refused(BER_REQUEST_GET_FRAME);
  EXPECT_FALSE(m_queue->addBERRequest(&l_refused));
  // Passing true lets frames in beyond the normal limit. The loop goes on from that limit up to
  // the ceiling, where even a lifted request is refused.
  for (int l_frame = REQUESTS_QUEUE_MAX_WAITING_FRAMES;
       l_frame < REQUESTS_QUEUE_CEILING_WAITING_FRAMES; ++l_frame)
    ASSERT_TRUE(m_queue->addBERRequest(new TestBerRequest(BER_REQUEST_GET_FRAME), true));
  EXPECT_FALSE(m_queue->addBERRequest(&l_refused, true));
  EXPECT_EQ(m_queue->waitingCount(), REQUESTS_QUEUE_CEILING_WAITING_FRAMES);
}

TEST_F(QueueTest, StopKeepsWaitingRequestsAndTheQueueDestroysThem) {
  ASSERT_TRUE(m_queue->start());
  m_queue->stop();
  EXPECT_EQ(m_queue->getState(), QUEUE_STATE_STOPPED);
  fillWaiting();
  // Stopping a queue that is already stopped must change nothing: the five requests go on waiting
  // and none is destroyed.
  m_queue->stop();
  EXPECT_EQ(m_queue->waitingCount(), 5);
  EXPECT_EQ(g_i_destroyed, 0);
  // Destroying the queue deletes what still waits without calling a handler, so the count rises to
  // 5 while the manager's list stays empty.
  m_queue.reset();
  EXPECT_EQ(g_i_destroyed, 5);
  EXPECT_TRUE(m_manager.handled().empty());
}

TEST_F(QueueTest, RequestsWithoutHandlerAreDroppedAndDestroyed) {
  m_manager.m_handlers.m_cmdSetBuzzer = nullptr;
  m_manager.m_handlers.m_cmdGetSample = nullptr;
  // A new queue is built because the fixture's one was constructed before the two slots were
  // cleared.
  m_queue = std::make_unique<RequestsQueue>(m_manager.m_handlers);
  EXPECT_FALSE(m_queue->addRequest(nullptr));
  EXPECT_FALSE(m_queue->addBERRequest(nullptr));
  // A true result means the request was accepted, not that a handler exists for it. The missing
  // handler only matters once the queue thread reaches the request.
  ASSERT_TRUE(m_queue->addRequest(new TestMessage(XML_TYPE_DM_EVENT_RESPONSE)));    // not a request
  ASSERT_TRUE(m_queue->addRequest(new TestMessage(XML_TYPE_COMMAND_SET_BUZZER)));   // no handler
  ASSERT_TRUE(m_queue->addBERRequest(new TestBerRequest(BER_REQUEST_GET_SAMPLE)));  // no handler
  // Queued last, so once it has been handled the three requests before it have already been taken
  // off and dropped.
  ASSERT_TRUE(m_queue->addRequest(new TestMessage(XML_TYPE_COMMAND_SUBSCRIBE, 7)));
  ASSERT_TRUE(m_queue->start());
  ASSERT_TRUE(m_manager.waitForCount(1));
  m_queue->stop();
  const auto l_handled = m_manager.handled();
  ASSERT_EQ(l_handled.size(), 1u);
  EXPECT_EQ(l_handled[0].m_tag, 7);
  // Three requests deleted by the queue and one by its handler.
  EXPECT_EQ(g_i_destroyed, 4);
  EXPECT_EQ(m_queue->waitingCount(), 0);
}

TEST_F(QueueTest, ProducersOnManyThreadsKeepTheirOrderAndHandlersNeverOverlap) {
  // A handler may queue further work (a device event raised on the queue thread).
  RequestsQueue* l_queue = m_queue.get();
  // The hook calls addRequest from inside a handler, so this would hang if the queue held its own
  // lock while handling.
  m_manager.m_onHandled = [l_queue](int i_type) {
    if (i_type == XML_TYPE_COMMAND_CALIBRATE_DEVICE)
      l_queue->addRequest(new TestMessage(XML_TYPE_COMMAND_SUBSCRIBE, 1000));
  };
  ASSERT_TRUE(m_queue->start());
  const int kProducers = 4;
  const int kEach = 8;
  std::vector<std::thread> l_producers;
  for (int l_producer = 0; l_producer < kProducers; ++l_producer) {
    l_producers.emplace_back([this, l_producer] {
      for (int l_index = 0; l_index < kEach; ++l_index) {
        // Encodes producer and position: 203 is item 3 of producer 2. The largest tag is 307, well
        // clear of the special tags 999 and 1000.
        const int l_tag = l_producer * 100 + l_index;
        // Odd items go in as BER and even ones as XML, so the order is checked across both ways
        // into the queue.
        if (l_index % 2)
          m_queue->addBERRequest(new TestBerRequest(BER_REQUEST_GET_FRAME, l_tag));
        else
          m_queue->addRequest(new TestMessage(XML_TYPE_COMMAND_GET_INFORMATION, l_tag));
      }
    });
  }
  // Joining first puts the calibrate message behind all the producers' items, and the subscribe
  // message that its hook adds comes last of all.
  for (auto& l_producer : l_producers) l_producer.join();
  ASSERT_TRUE(m_queue->addRequest(new TestMessage(XML_TYPE_COMMAND_CALIBRATE_DEVICE, 999)));
  ASSERT_TRUE(m_manager.waitForCount(kProducers * kEach + 2));
  m_queue->stop();
  const auto l_handled = m_manager.handled();
  std::vector<int> l_next(kProducers, 0);
  for (const Handled& l_entry : l_handled) {
    // Tags 999 and 1000 belong to no producer; dividing them by 100 would index past the end of
    // l_next.
    if (l_entry.m_tag >= 999) continue;
    const int l_producer = l_entry.m_tag / 100;
    // Items of different producers may interleave freely, but within one producer the positions
    // must run 0, 1, 2 and so on without a gap.
    EXPECT_EQ(l_entry.m_tag % 100, l_next[l_producer]++);
  }
  EXPECT_EQ(l_handled.back().m_tag, 1000);
  EXPECT_FALSE(m_manager.m_overlapped);
  EXPECT_EQ(g_i_destroyed, kProducers * kEach + 2);
}

}  // namespace
