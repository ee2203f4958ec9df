// Test double of Cablet for Halcore's unit tests: scripted ILV answers, a record of every
// transport call and command frame, and a reception thread that delivers injected chunks.
#pragma once

#include <functional>
#include <stdint.h>
#include <string>
#include <vector>

#define FAKE_CABLET_API __attribute__((visibility("default")))

namespace fake_cablet {

// Answers one command frame into a zeroed 64-byte answer whose status is already 0; returns
// the exchange's result. Unset: the built-in scanner model below answers.
using Responder = std::function<int(const std::vector<uint8_t>& i_frame, uint8_t* o_answer)>;

struct Scanner {
  int m_deviceCount = 1;
  int m_enumerateResult = 0;
  int m_openResult = 0;
  int m_pluggedStatus = 1;
  uint8_t m_autotestStatus = 0;
  uint16_t m_autotestReport = 0;
  int m_stopAcquisitionResult = 0;  // of BDS_Stop_Acquisition
  std::vector<uint8_t> m_containers[8];
};

FAKE_CABLET_API void reset(const Scanner& i_scanner);
FAKE_CABLET_API Scanner& scanner();
FAKE_CABLET_API void setResponder(Responder i_responder);
// The built-in model: containers, autotest, status 0 for the rest.
FAKE_CABLET_API int modelAnswer(const std::vector<uint8_t>& i_frame, uint8_t* o_answer);

// Transport calls in order ("open 0", "ilv 30 00", "stop 0", ...).
FAKE_CABLET_API std::vector<std::string> calls();
FAKE_CABLET_API void clearCalls();

// Queues bytes for the reception thread (delivered while an acquisition runs).
FAKE_CABLET_API void pushStream(const std::vector<uint8_t>& i_chunk);
// True once every queued chunk was handed to the raw-data callback.
FAKE_CABLET_API bool waitStreamDrained(int i_timeoutMs);
FAKE_CABLET_API bool receptionRunning();

// i_count raw frames numbered from i_first as one chunk each; every chunk ends with the sync
// that completes its frame, and the first starts with one when i_leadingSync is set (the
// start of a stream).
FAKE_CABLET_API std::vector<std::vector<uint8_t>> rawFrameChunks(uint16_t i_width,
                                                                 uint16_t i_height,
                                                                 uint32_t i_first, int i_count,
                                                                 uint8_t i_grey,
                                                                 bool i_leadingSync = true);
}  // namespace fake_cablet
