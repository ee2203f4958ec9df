// A device object over the fake Halcore, with its events recorded.
#pragma once

#include "DeviceObject.h"
#include "FakeHalcore.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct RecordedEvent {
  int m_event;
  int m_type;  // message type, -1 without a message
  std::string m_requestId;
  int m_returnValue;
  int m_failureReason;
  size_t m_items;  // entries of a feedback message's list
};

class DeviceObjectTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs startDevice and waits until the opening thread has ended.
  void openDevice();
  std::vector<RecordedEvent> events();
  std::vector<int> eventNumbers();
  void clearEvents();
  // A StartCapture request, for startCapture.
  static std::unique_ptr<DeviceCommandRequestStartCapture> request(int i_position,
                                                                   int i_captureMode = MODE_AUTO,
                                                                   int i_ledMode = MODE_AUTO);
  // A copy of i_request, for startCapture.
  static std::unique_ptr<DeviceCommandRequestStartCapture> copyOf(
      const DeviceCommandRequestStartCapture& i_request);
  // Starts a capture of i_position and checks it started.
  void start(int i_position, int i_captureMode = MODE_AUTO, int i_ledMode = MODE_AUTO);
  // Sends one live frame of i_width x i_height; returns the live action.
  unsigned char live(uint32_t i_width = 40, uint32_t i_height = 30,
                     const BDS_PresenceDetectionResult* i_detection = nullptr);
  void waitCaptureEnd();
  static bool waitFor(const std::function<bool()>& i_condition);

  DeviceObject* m_object = nullptr;

  static void onEvent(int i_event, XMLObject* i_message, void* i_context);

 private:
  std::mutex m_mutex;
  std::vector<RecordedEvent> m_events;
  std::vector<unsigned char> m_pixels;
};

// The record's image size and finger position, read from its first view.
struct IsoView {
  bool m_valid;
  int m_position;
  int m_width;
  int m_height;
  size_t m_dataLength;
};
IsoView readIsoView(const unsigned char* i_record, int i_length);
// True when the service log written so far holds i_text (the tests log at level 1).
bool logShows(const std::string& i_text);
