/*
 * Runs a DeviceObject over the fake Halcore and records what it sends. SetUp resets the fake
 * before it creates the object with onEvent as callback; a test then calls openDevice, start, live
 * and waitCaptureEnd in that order, and TearDown deletes the object. Messages arrive in onEvent,
 * which reduces them to RecordedEvent entries under m_mutex, and tests look at copies of that
 * list. readIsoView works apart from the object and takes a sample record to pieces.
 */
#include "DeviceTestFixture.h"

#include "DeviceCommandResponse.h"
#include "DeviceEventRequest.h"

#include "test_env.h"
#include "test_log_level.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {
// The initialiser registers the log level before main runs, and googletest owns the environment
// from then on.
const testing::Environment* const g_logLevels =
    testing::AddGlobalTestEnvironment(new dravik_test::LogLevels("Trelm_LogLevel=1\n"));
}  // namespace

bool logShows(const std::string& i_text) {
  return dravik_test::processFile("Trelm.log").find(i_text) != std::string::npos;
}

void DeviceObjectTest::SetUp() {
  fake::reset();
  DeviceObject::setFrameWaitMs(50);
  m_object = DeviceObject::createInstance(&DeviceObjectTest::onEvent, static_cast<void*>(this));
}

void DeviceObjectTest::TearDown() {
  // Halcore ends a detection only through the live callback: keep frames coming while the
  // object stops its capture.
  std::atomic<bool> l_done{false};
  // Deleting runs on its own thread because it can block until the detection ends, and this thread
  // has to fire the frames that end it.
  std::thread l_destroyer([&] {
    delete m_object;
    l_done = true;
  });
  BDS_Image l_frame = {};
  while (!l_done) {
    if (fake::detectionWaiting()) {
      fake::fireLive(&l_frame, nullptr);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  l_destroyer.join();
  EXPECT_EQ(DeviceObject::getInstance(), nullptr);
}

// Takes over i_message: copies the fields a test can ask about, then deletes it. A message of
// another type keeps its type and request id, with the other values at 0.
void DeviceObjectTest::onEvent(int i_event, XMLObject* i_message, void* i_context) {
  DeviceObjectTest* l_self = static_cast<DeviceObjectTest*>(i_context);
  RecordedEvent l_event = {i_event, -1, "", 0, 0, 0};
  if (i_message != nullptr) {
    l_event.m_type = i_message->getType();
    l_event.m_requestId = i_message->getRequestId();
    if (auto* l_answer = dynamic_cast<DeviceCommandResponse*>(i_message)) {
      l_event.m_returnValue = l_answer->getReturnValue();
      l_event.m_failureReason = l_answer->getFailureReason();
    } else if (auto* l_feedback = dynamic_cast<DeviceEventRequestUserFeedback*>(i_message)) {
      l_event.m_items = l_feedback->getMessages().size();
    } else if (auto* l_quality = dynamic_cast<DeviceEventRequestQuality*>(i_message)) {
      l_event.m_items = l_quality->getQualities().size();
    } else if (auto* l_boxes = dynamic_cast<DeviceEventRequestBioBoundingBoxes*>(i_message)) {
      l_event.m_items = l_boxes->getBoundingBoxes().size();
    }
  }
  delete i_message;
  std::lock_guard<std::mutex> l_lock(l_self->m_mutex);
  l_self->m_events.push_back(l_event);
}

std::vector<RecordedEvent> DeviceObjectTest::events() {
  std::lock_guard<std::mutex> l_lock(m_mutex);
  return m_events;
}

void DeviceObjectTest::clearEvents() {
  std::lock_guard<std::mutex> l_lock(m_mutex);
  m_events.clear();
}

std::vector<int> DeviceObjectTest::eventNumbers() {
  std::vector<int> l_numbers;
  for (const RecordedEvent& l_event : events()) {
    l_numbers.push_back(l_event.m_event);
  }
  return l_numbers;
}

bool DeviceObjectTest::waitFor(const std::function<bool()>& i_condition) {
  return dravik_test::eventually(i_condition);
}

void DeviceObjectTest::openDevice() {
  // The opening goes on in a thread of its own. The wait counts calls since the last reset or
  // clearCalls, so a second opening in one test needs clearCalls first.
  m_object->startDevice();
  // The opening thread's last Halcore call; the state passes through 0 on its way.
  ASSERT_TRUE(waitFor([&] { return fake::count("BDS_IsFingerFilteringActivated") > 0; }));
  ASSERT_EQ(m_object->getDeviceState(), DEVICE_STATE_INITIALISED);
}

std::unique_ptr<DeviceCommandRequestStartCapture> DeviceObjectTest::request(int i_position,
                                                                            int i_captureMode,
                                                                            int i_ledMode) {
  auto l_request = std::make_unique<DeviceCommandRequestStartCapture>();
  l_request->setBiometricPosition(i_position);
  l_request->setCaptureMode(i_captureMode);
  l_request->setLedMode(i_ledMode);
  return l_request;
}

std::unique_ptr<DeviceCommandRequestStartCapture> DeviceObjectTest::copyOf(
    const DeviceCommandRequestStartCapture& i_request) {
  return std::make_unique<DeviceCommandRequestStartCapture>(i_request);
}

void DeviceObjectTest::start(int i_position, int i_captureMode, int i_ledMode) {
  ASSERT_EQ(m_object->startCapture(request(i_position, i_captureMode, i_ledMode)),
            DeviceResult::Done);
  if (i_captureMode != MODE_MANUAL) {
    // On return the detection is blocked inside the fake, until completeDetection or a live answer
    // of AA_STOP_DTPR. A manual capture is not waited for.
    ASSERT_TRUE(waitFor([] { return fake::detectionWaiting(); }));
  }
}

unsigned char DeviceObjectTest::live(uint32_t i_width, uint32_t i_height,
                                     const BDS_PresenceDetectionResult* i_detection) {
  // Only as many pixels as a kept frame can have: a frame the object must refuse is not read.
  uint64_t l_size = static_cast<uint64_t>(i_width) * i_height;
  // The default 40 x 30 gives 1200 bytes. The product is taken in 64 bits, so 100000 x 100000 is
  // capped at 3000000 and does not wrap.
  m_pixels.assign(static_cast<size_t>(std::min<uint64_t>(l_size, 3000000)), 77);
  BDS_Image l_frame = {};
  l_frame.m_width = i_width;
  l_frame.m_height = i_height;
  l_frame.m_imageData = m_pixels.data();
  return fake::fireLive(&l_frame, i_detection);
}

void DeviceObjectTest::waitCaptureEnd() {
  ASSERT_TRUE(waitFor([&] { return !m_object->isCaptureRunning(); }));
}

IsoView readIsoView(const unsigned char* i_record, int i_length) {
  IsoView l_view = {false, 0, 0, 0, 0};
  // 32-byte general header, then the 14-byte view header.
  if (i_record == nullptr || i_length < 46 || memcmp(i_record, "FIR", 4) != 0) {
    return l_view;
  }
  const unsigned char* l_v = i_record + 32;
  uint32_t l_block = (uint32_t(l_v[0]) << 24) | (uint32_t(l_v[1]) << 16) | (uint32_t(l_v[2]) << 8) |
                     l_v[3];
  // The block length counts its own header: a 10 x 10 image has 14 + 100 = 114, and 32 + 114 = 146
  // must be the record length. The other fields mean something only when this is true.
  l_view.m_valid = 32 + static_cast<int64_t>(l_block) == i_length && l_block >= 14;
  l_view.m_position = l_v[4];
  // Big-endian: 800 is stored as 3 and 32, 3 * 256 + 32.
  l_view.m_width = (l_v[9] << 8) | l_v[10];
  l_view.m_height = (l_v[11] << 8) | l_v[12];
  l_view.m_dataLength = l_block - 14;
  return l_view;
}
