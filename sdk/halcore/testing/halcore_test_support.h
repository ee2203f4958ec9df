// Shared helpers of Halcore's unit tests: a scanner model for the fake Cablet and the short
// waits the tests run with.
#pragma once

#include <stdint.h>
#include <stdlib.h>
#include <vector>

#include "BDS_SdkTiming.h"
#include "fake_cablet.h"

namespace halcore_test {

// Sets the SDK's wait variable i_name to i_ms (removes it when null) and has the SDK read its
// times again.
inline void setSdkWait(const char* i_name, const char* i_ms) {
  if (i_ms)
    setenv(i_name, i_ms, 1);
  else
    unsetenv(i_name);
  BDS_Sdk_ReloadTimes();
}

// Waits of the open and of SelectMode's retry shortened for tests.
inline void useShortWaits() {
  setenv("DRAVIK_TEST_SELECT_MODE_PAUSE_MS", "0", 1);
  setenv("DRAVIK_TEST_OPEN_SETTLE_MS", "0", 1);
  setenv("DRAVIK_TEST_EXTRACTION_START_MS", "0", 1);
  setenv("DRAVIK_TEST_OPEN_MUTEX_WAIT_MS", "200", 1);
  BDS_Sdk_ReloadTimes();
}

struct Area {
  uint16_t m_x, m_y, m_width, m_height;
};

// The 56 bytes of a manufacturing container: sensor, layout 1 with a calibration block of
// i_calibrationLength bytes, the same raw and output area for the three acquisition areas.
inline std::vector<uint8_t> manufacturingContainer(uint8_t i_sensor, uint8_t i_layout,
                                                   uint16_t i_calibrationLength, Area i_raw,
                                                   Area i_output) {
  std::vector<uint8_t> l_bytes(56, 0);
  l_bytes[0] = i_sensor;
  l_bytes[1] = i_layout;
  l_bytes[2] = i_calibrationLength & 0xFF;
  l_bytes[3] = i_calibrationLength >> 8;
  auto l_put = [&](size_t i_offset, Area i_area) {
    const uint16_t l_values[4] = {i_area.m_x, i_area.m_y, i_area.m_width, i_area.m_height};
    for (int i = 0; i < 4; i++) {
      l_bytes[i_offset + 2 * i] = l_values[i] & 0xFF;
      l_bytes[i_offset + 2 * i + 1] = l_values[i] >> 8;
    }
  };
  for (int l_area = 0; l_area < 3; l_area++) {
    l_put(4 + 16 * l_area, i_raw);
    l_put(12 + 16 * l_area, i_output);
  }
  return l_bytes;
}

// A scanner with the given sensor identifier, 32 x 24 raw frames and 16 x 12 output images.
inline fake_cablet::Scanner smallScanner(uint8_t i_sensor) {
  fake_cablet::Scanner l_scanner;
  l_scanner.m_containers[3] =
      manufacturingContainer(i_sensor, 1, 120, {0, 0, 32, 24}, {0, 0, 16, 12});
  l_scanner.m_containers[5] = std::vector<uint8_t>(120, 0x5C);
  return l_scanner;
}
}  // namespace halcore_test

#include <functional>

#include "BDS_Devices.h"
#include "BDS_ImageCounters.h"
#include "test_wait.h"

namespace halcore_test {
// Set while the stream of the open device has begun with its sync pattern; clear it at open.
inline bool& streamSynced() {
  static bool s_synced = false;
  return s_synced;
}

// Streams i_count frames one at a time, each once the extraction took the one before. It
// returns when the last frame is taken, which may be before its processing has ended.
inline bool feedFrames(uint16_t i_width, uint16_t i_height, int i_count, uint8_t i_grey = 0x40) {
  static uint32_t s_number = 1;
  std::vector<std::vector<uint8_t>> l_chunks =
      fake_cablet::rawFrameChunks(i_width, i_height, s_number, i_count, i_grey, !streamSynced());
  streamSynced() = true;
  s_number += static_cast<uint32_t>(i_count);
  std::atomic<uint32_t>& l_extracted =
      BDS_GetProcessData(0)->m_statistics[BDS_STAT_FRAMES_EXTRACTED];
  for (const std::vector<uint8_t>& l_chunk : l_chunks) {
    uint32_t l_before = l_extracted;
    fake_cablet::pushStream(l_chunk);
    if (!dravik_test::eventually([&] { return l_extracted > l_before; })) return false;
  }
  return true;
}

// Every image buffer allocated since the last open was released.
inline bool imageBuffersBalanced() {
  BDS_ImageCounters l_counters;
  BDS_imageGetCounters(&l_counters);
  return l_counters.m_allocated == l_counters.m_released;
}
}  // namespace halcore_test

#include <dlfcn.h>
#include <unistd.h>

#include "BDS_Binding.h"
#include "fake_orisca.h"

namespace halcore_test {
// The control block of the fake Orisca that Halcore bound from the test program's folder.
inline FakeOriscaControl* oriscaControl() {
  if (BDS_BindOrisca() != 0) return nullptr;
  char l_self[4096] = {};
  ssize_t l_length = readlink("/proc/self/exe", l_self, sizeof(l_self) - 1);
  if (l_length <= 0) return nullptr;
  std::string l_path(l_self, static_cast<size_t>(l_length));
  l_path = l_path.substr(0, l_path.rfind('/') + 1) + "liborisca.so";
  void* l_library = dlopen(l_path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!l_library) return nullptr;
  auto l_control =
      reinterpret_cast<FakeOriscaControl* (*)()>(dlsym(l_library, "fakeOriscaControl"));
  dlclose(l_library);  // only drops the reference this lookup took
  return l_control ? l_control() : nullptr;
}
}  // namespace halcore_test

#include <future>

#include "BDS_Halcore.h"

namespace halcore_test {
// A detected capture of device 0 running on a thread of its own; the future is the last
// member, so a capture left behind by a failed assertion ends before its records go.
struct DetectedCapture {
  BDS_Image m_image = {};
  BDS_PresenceDetectionResult m_result = {};
  int m_fingers = 0;
  std::future<int> m_code;
};

// Starts the capture and returns once the device is in detection mode (false if it never is).
inline bool startDetectedCapture(int i_handle, int i_timeoutMs, DetectedCapture* io_capture) {
  io_capture->m_code = std::async(std::launch::async, [=] {
    return BDS_GetDetectedImage(i_handle, i_timeoutMs, &io_capture->m_image, &io_capture->m_result,
                                &io_capture->m_fingers);
  });
  return dravik_test::eventually(
      [] { return BDS_GetProcessData(0)->m_settings.m_acquisitionMode == AM_DETECTION; });
}
}  // namespace halcore_test
