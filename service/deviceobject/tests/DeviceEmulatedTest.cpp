// The device object on the real Halcore and Cablet, over the emulated scanner of a scenario file.
#include "DeviceObject.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Halcore picks its transport when it is loaded, before any test code runs: the environment is
// set here and the program started again with it.
struct EmulatedEnvironment {
  // Runs before main, as the constructor of a global object. The arguments are rebuilt from /proc
  // because none are passed to a constructor at this point.
  EmulatedEnvironment() {
    // The variable also marks the second start: the restarted program finds it set and goes on to
    // the tests. Without this check it would restart itself forever.
    if (getenv("DRAVIK_USB") != nullptr) {
      return;
    }
    setenv("DRAVIK_USB", "emulated", 1);
    setenv("DRAVIK_EMULATOR", DEVICE_TEST_SCENARIO, 1);
    setenv("DRAVIK_CABLET_TIME_SCALE", "0.01", 1);
    std::ifstream l_file("/proc/self/cmdline", std::ios::binary);
    std::string l_line((std::istreambuf_iterator<char>(l_file)), std::istreambuf_iterator<char>());
    std::vector<char*> l_argv;
    // The arguments lie one after the other, each ended by a zero byte. With "a" and "-b" the
    // first starts at 0 and the second at 0 + 1 + 1 = 2.
    for (size_t l_at = 0; l_at < l_line.size(); l_at += strlen(&l_line[l_at]) + 1) {
      // The pointers lead into l_line itself, which must therefore not change before execv.
      l_argv.push_back(&l_line[l_at]);
    }
    // execv finds the end of the list by this null pointer.
    l_argv.push_back(nullptr);
    execv("/proc/self/exe", l_argv.data());
  }
} g_environment;

// Guards g_events, which the object's threads fill while the tests read it.
std::mutex g_mutex;
std::vector<int> g_events;

// The message belongs to the receiver, so it is deleted here. Only the event number is kept.
void onEvent(int i_event, XMLObject* i_message, void*) {
  delete i_message;
  std::lock_guard<std::mutex> l_lock(g_mutex);
  g_events.push_back(i_event);
}

// Up to 90 s: under the thread sanitizer the calibration at open alone takes about 20 s.
bool sawEvent(int i_event) {
  for (int l_try = 0; l_try < 9000; ++l_try) {
    {
      // The lock is released before the sleep. Held through it, it would keep onEvent from adding
      // the event being waited for.
      std::lock_guard<std::mutex> l_lock(g_mutex);
      for (int l_event : g_events) {
        // A found event stays in the list, so one that came earlier in the same test is found at
        // once.
        if (l_event == i_event) {
          return true;
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Checks that the length fits the picture: 46 bytes of headers, then one byte for each pixel. A
// picture of 1600 x 1500 needs 46 + 2400000 = 2400046 bytes. Width and height are stored with the
// high byte first.
bool validRecord(const BiometricSample* i_sample) {
  if (i_sample == nullptr || i_sample->getLength() < 46) {
    return false;
  }
  const unsigned char* l_view = i_sample->getData() + 32;
  size_t l_width = (l_view[9] << 8) | l_view[10];
  size_t l_height = (l_view[11] << 8) | l_view[12];
  return l_width > 0 && 46 + l_width * l_height == static_cast<size_t>(i_sample->getLength());
}

TEST(DeviceObjectEmulated, AnnouncesCapturesByForceAndDeliversTheSample) {
  {
    std::lock_guard<std::mutex> l_lock(g_mutex);
    // The list is shared by the tests. An announcement left from an earlier one would end the wait
    // below before this scanner is ready.
    g_events.clear();
  }
  DeviceObject* l_object = DeviceObject::createInstance(&onEvent, nullptr);
  l_object->startDevice();
  ASSERT_TRUE(sawEvent(DEVICE_EVENT_READY));
  // With Forgeon beside it Halcore hands out the part after the model name only.
  const std::string& l_serial = l_object->getSerialNumber();
  EXPECT_TRUE(l_serial == "DRV100-424242" || l_serial == "424242") << l_serial;

  DeviceCommandRequestSetLedsState l_leds;
  l_leds.setLedStates({{3, {true, COLOR_ORANGE, SWITCH_ENABLED}}});
  EXPECT_EQ(l_object->setLedsState(&l_leds), DeviceResult::Done);
  DeviceCommandRequestSetBuzzer l_buzzer;
  l_buzzer.setFrequency(1000);
  l_buzzer.setDuration(50);
  EXPECT_EQ(l_object->setBuzzer(&l_buzzer), DeviceResult::Done);

  auto l_request = std::make_unique<DeviceCommandRequestStartCapture>();
  l_request->setBiometricPosition(POSITION_RIGHT_SLAP);
  l_request->setCaptureMode(MODE_MANUAL);
  ASSERT_EQ(l_object->startCapture(std::move(l_request)), DeviceResult::Done);
  bool l_frame = false;
  // A single waitFrame may time out before the first live frame arrives, hence the repeated tries.
  for (int l_try = 0; l_try < 40 && !l_frame; ++l_try) {
    l_frame = l_object->waitFrame();
  }
  EXPECT_TRUE(l_frame);
  EXPECT_TRUE(validRecord(l_object->getFrame().get()));

  EXPECT_EQ(l_object->forceCapture(), DeviceResult::Done);
  // A failure is accepted here only to end the waiting, after the full time for a completion has
  // passed. The check of the last event further down decides the test.
  EXPECT_TRUE(sawEvent(DEVICE_EVENT_CAPTURE_COMPLETE) || sawEvent(DEVICE_EVENT_CAPTURE_FAILED));
  for (int l_try = 0; l_try < 500 && l_object->isCaptureRunning(); ++l_try) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  {
    std::lock_guard<std::mutex> l_lock(g_mutex);
    EXPECT_EQ(g_events.back(), DEVICE_EVENT_CAPTURE_COMPLETE);
  }
  EXPECT_TRUE(validRecord(l_object->getSample().get()));
  delete l_object;
}

TEST(DeviceObjectEmulated, DetectedSlapGivesAFullSizeSample) {
  {
    std::lock_guard<std::mutex> l_lock(g_mutex);
    g_events.clear();
  }
  DeviceObject* l_object = DeviceObject::createInstance(&onEvent, nullptr);
  l_object->startDevice();
  ASSERT_TRUE(sawEvent(DEVICE_EVENT_READY));
  auto l_request = std::make_unique<DeviceCommandRequestStartCapture>();
  l_request->setBiometricPosition(POSITION_RIGHT_SLAP);
  l_request->setHasCaptureTimeout(true);
  // Bounds the detection. This request leaves the capture mode alone and is never forced, so the
  // emulated fingers have to end it.
  l_request->setCaptureTimeout(20000);
  ASSERT_EQ(l_object->startCapture(std::move(l_request)), DeviceResult::Done);
  EXPECT_TRUE(sawEvent(DEVICE_EVENT_CAPTURE_COMPLETE));
  BiometricSamplePtr l_sample = l_object->getSample();
  ASSERT_TRUE(validRecord(l_sample.get()));
  const unsigned char* l_view = l_sample->getData() + 32;
  // The bytes 6 and 64 give 6 * 256 + 64 = 1600; in the same way 5 and 220 give the height, 1500.
  EXPECT_EQ((l_view[9] << 8) | l_view[10], 1600);
  EXPECT_EQ((l_view[11] << 8) | l_view[12], 1500);
  EXPECT_EQ(l_view[4], POSITION_RIGHT_SLAP);
  delete l_object;
}

}  // namespace
