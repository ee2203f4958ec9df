// Control of the scripted device object that the manager tests link in place of the real one.
#pragma once

#include "DeviceObjectInterface.h"
#include "XMLObject.h"

#include <atomic>
#include <string>
#include <vector>

struct FakeDevice {
  std::atomic<DeviceResult> m_startResult{DeviceResult::Done};
  std::atomic<DeviceResult> m_forceResult{DeviceResult::Done};
  std::atomic<bool> m_stopResult{true};
  std::atomic<bool> m_frameReady{true};
  std::atomic<DeviceResult> m_ledsResult{DeviceResult::Done};
  std::atomic<DeviceResult> m_buzzerResult{DeviceResult::Done};
  std::atomic<bool> m_hasFrame{true};
  std::atomic<bool> m_hasSample{true};
  std::atomic<bool> m_fingerFilteringRetried{false};
  std::vector<unsigned char> m_record{0x46, 0x49, 0x52, 0x00, 0x30, 0x31, 0x30, 0x00};
  std::atomic<int> m_startDevice{0};
  std::atomic<int> m_checkConnected{0};
  std::atomic<int> m_starts{0};
  std::atomic<int> m_subscriptions{0};
  std::atomic<int> m_capturesParameters{0};
  std::atomic<int> m_calibrations{0};
  std::atomic<int> m_detectionEvents{0};
};

// Settings are read by the fake on the queue thread, so they are atomic.
FakeDevice& fakeDevice();
void resetFakeDevice();
// Emits a device event through the callback the manager registered.
void fakeEmit(int i_event, XMLObject* i_message);
