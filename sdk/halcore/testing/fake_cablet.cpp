/*
 * Plays the scanner and its transport in memory, so that Halcore runs without a device. Commands
 * are recorded, then answered by the test's responder or, without one, by a model that reads and
 * writes the containers of g_scanner. Stream data takes another path: tests queue chunks, and a
 * reception thread hands them to the session's raw-data callback between a start or open and a
 * stop or close. One mutex guards the call record, the queue and the responder. Call reset before
 * each test, as all this state is global.
 */
#include "fake_cablet.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string.h>
#include <thread>

#define CABLET_BUILD
#include "BDS_Cablet.h"
#include "BDS_DeviceSession.h"

namespace fake_cablet {
namespace {
std::mutex g_mutex;
std::condition_variable g_changed;
Scanner g_scanner;
Responder g_responder;
std::vector<std::string> g_calls;
std::deque<std::vector<uint8_t>> g_stream;
// Chunks taken from the queue whose callback has not returned yet. Without it an empty queue would
// look drained while the last chunk was still being parsed.
int g_inFlight = 0;
std::thread g_reception;
std::atomic<bool> g_stopReception{false};
std::atomic<bool> g_receptionRunning{false};
BDS_DeviceSession* g_session = nullptr;

void record(const std::string& i_call) {
  std::lock_guard<std::mutex> l_lock(g_mutex);
  g_calls.push_back(i_call);
}

void receptionLoop(BDS_DeviceSession* i_session) {
  while (!g_stopReception) {
    std::vector<uint8_t> l_chunk;
    {
      std::unique_lock<std::mutex> l_lock(g_mutex);
      // stopReception notifies without holding the mutex, so its wake-up can be missed; the 5 ms
      // limit makes the loop look at the stop flag again anyway.
      g_changed.wait_for(l_lock, std::chrono::milliseconds(5),
                         [] { return !g_stream.empty() || g_stopReception; });
      // On a stop with chunks still queued, one more is delivered and the rest wait for the next
      // start.
      if (g_stream.empty()) continue;
      l_chunk = std::move(g_stream.front());
      g_stream.pop_front();
      g_inFlight++;
    }
    // Read anew for each chunk, so a changed callback applies from the next one. It is called
    // without the mutex, which lets it use functions here that take the mutex.
    BDS_RawDataCallback l_callback = i_session->m_rawDataCallback;
    if (l_callback && !l_chunk.empty())
      l_callback(i_session, l_chunk.data(), static_cast<int>(l_chunk.size()));
    std::lock_guard<std::mutex> l_lock(g_mutex);
    g_inFlight--;
    g_changed.notify_all();
  }
}

// Does nothing while the thread runs, so an open followed by a start keeps a single thread.
void startReception(BDS_DeviceSession* i_session) {
  if (g_receptionRunning) return;
  g_stopReception = false;
  g_receptionRunning = true;
  g_reception = std::thread(receptionLoop, i_session);
}

// The join waits for a callback in progress, so none runs after the return. Call it neither from
// the reception thread nor with g_mutex held, which the loop needs in order to finish.
void stopReception() {
  if (!g_receptionRunning) return;
  g_stopReception = true;
  g_changed.notify_all();
  g_reception.join();
  g_receptionRunning = false;
}

std::string hex(const uint8_t* i_bytes, size_t i_count) {
  std::string l_text;
  char l_byte[4];
  for (size_t i = 0; i < i_count; i++) {
    // The longest piece, a space and two digits, fills the four bytes with its terminator. The
    // bytes 0x30 and 0x00 give "30 00".
    snprintf(l_byte, sizeof(l_byte), i ? " %02X" : "%02X", i_bytes[i]);
    l_text += l_byte;
  }
  return l_text;
}
}  // namespace

void reset(const Scanner& i_scanner) {
  // Before the lock, because the thread being joined takes the same mutex.
  stopReception();
  std::lock_guard<std::mutex> l_lock(g_mutex);
  g_scanner = i_scanner;
  g_responder = nullptr;
  g_calls.clear();
  g_stream.clear();
}

// A reference to the live model, which the calls below read without the mutex; change it while no
// other thread is using it.
Scanner& scanner() { return g_scanner; }

void setResponder(Responder i_responder) {
  std::lock_guard<std::mutex> l_lock(g_mutex);
  g_responder = std::move(i_responder);
}

// In a frame, byte 0 is the command, byte 2 the container, bytes 3 and 4 the address with the low
// byte first, byte 5 the count, and written data starts at byte 6. In an answer, byte 2 is the
// status and data starts at byte 3.
int modelAnswer(const std::vector<uint8_t>& i_frame, uint8_t* o_answer) {
  switch (i_frame[0]) {
    case 0x10: {  // ReadData: container, address, count
      const std::vector<uint8_t>& l_container = g_scanner.m_containers[i_frame[2] & 7];
      size_t l_address = i_frame[3] | i_frame[4] << 8;
      // At most 61 bytes fit behind the three leading bytes of a 64-byte answer. Reading past the
      // container gives zeros: 10 bytes from address 50 of a 56-byte container are six stored
      // bytes and four zeros.
      for (size_t i = 0; i < i_frame[5] && i < 61; i++)
        o_answer[3 + i] = l_address + i < l_container.size() ? l_container[l_address + i] : 0;
      break;
    }
    case 0x11: {  // WriteData
      std::vector<uint8_t>& l_container = g_scanner.m_containers[i_frame[2] & 7];
      size_t l_address = i_frame[3] | i_frame[4] << 8;
      // A write past the end grows the container and fills the gap with zeros: 4 bytes at address
      // 8 of an empty one leave 12 bytes, the first eight of them 0.
      if (l_container.size() < l_address + i_frame[5]) l_container.resize(l_address + i_frame[5]);
      memcpy(l_container.data() + l_address, i_frame.data() + 6, i_frame[5]);
      break;
    }
    case 0x70:
      o_answer[2] = g_scanner.m_autotestStatus;
      // Low byte first: a report of 0x0102 is answered as 02 01.
      o_answer[3] = g_scanner.m_autotestReport & 0xFF;
      o_answer[4] = g_scanner.m_autotestReport >> 8;
      break;
    default: break;
  }
  return 0;
}

std::vector<std::string> calls() {
  std::lock_guard<std::mutex> l_lock(g_mutex);
  return g_calls;
}

void clearCalls() {
  std::lock_guard<std::mutex> l_lock(g_mutex);
  g_calls.clear();
}

void pushStream(const std::vector<uint8_t>& i_chunk) {
  std::lock_guard<std::mutex> l_lock(g_mutex);
  g_stream.push_back(i_chunk);
  g_changed.notify_all();
}

// Returns false if the time runs out, as it must when chunks are queued and no reception runs.
bool waitStreamDrained(int i_timeoutMs) {
  std::unique_lock<std::mutex> l_lock(g_mutex);
  return g_changed.wait_for(l_lock, std::chrono::milliseconds(i_timeoutMs),
                            [] { return g_stream.empty() && g_inFlight == 0; });
}

bool receptionRunning() { return g_receptionRunning; }

// A chunk is header, pixels and closing sync. For 2 x 3 pixels that is 8 + 6 + 8 = 22 bytes, or 30
// for a first chunk with a leading sync. Numbers in the header are stored low byte first.
std::vector<std::vector<uint8_t>> rawFrameChunks(uint16_t i_width, uint16_t i_height,
                                                 uint32_t i_first, int i_count, uint8_t i_grey,
                                                 bool i_leadingSync) {
  static const uint8_t s_sync[8] = {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0};
  std::vector<std::vector<uint8_t>> l_chunks;
  for (int l_frame = 0; l_frame < i_count; l_frame++) {
    std::vector<uint8_t> l_bytes;
    if (l_frame == 0 && i_leadingSync) l_bytes.assign(s_sync, s_sync + 8);
    uint32_t l_number = i_first + static_cast<uint32_t>(l_frame);
    const uint8_t l_header[8] = {
        static_cast<uint8_t>(i_width),        static_cast<uint8_t>(i_width >> 8),
        static_cast<uint8_t>(i_height),       static_cast<uint8_t>(i_height >> 8),
        static_cast<uint8_t>(l_number),       static_cast<uint8_t>(l_number >> 8),
        static_cast<uint8_t>(l_number >> 16), static_cast<uint8_t>(l_number >> 24)};
    l_bytes.insert(l_bytes.end(), l_header, l_header + 8);
    l_bytes.insert(l_bytes.end(), static_cast<size_t>(i_width) * i_height, i_grey);
    l_bytes.insert(l_bytes.end(), s_sync, s_sync + 8);
    l_chunks.push_back(std::move(l_bytes));
  }
  return l_chunks;
}
}  // namespace fake_cablet

using namespace fake_cablet;

extern "C" {
int BDS_EnumerateBiometricDevices(int* o_count, BDS_BiometricDeviceDescriptor* o_descriptors) {
  record("enumerate");
  *o_count = g_scanner.m_deviceCount;
  // The count is reported as scripted, but descriptors are filled only up to BDS_MAX_DEVICES.
  for (int i = 0; i < g_scanner.m_deviceCount && i < BDS_MAX_DEVICES; i++) {
    memset(&o_descriptors[i], 0, sizeof(o_descriptors[i]));
    snprintf(o_descriptors[i].m_serialNumber, sizeof(o_descriptors[i].m_serialNumber), "SN%d", i);
  }
  return g_scanner.m_enumerateResult;
}

int BDS_OpenBiometricDeviceSession(int i_deviceIndex, int, BDS_DeviceSession* i_session) {
  // A refused open is recorded too, but starts no reception.
  if (g_scanner.m_openResult != 0) {
    record("open " + std::to_string(i_deviceIndex) + " refused");
    return g_scanner.m_openResult;
  }
  record("open " + std::to_string(i_deviceIndex));
  g_session = i_session;
  startReception(i_session);
  return 0;
}

int BDS_OpenAdministrationDeviceSession(int i_deviceIndex) {
  record("openadmin " + std::to_string(i_deviceIndex));
  return g_scanner.m_openResult;
}

int BDS_OpenFollowingStart(int) { return 0; }

int BDS_CloseBiometricDeviceSession(int i_deviceIndex) {
  // Reception ends before the close returns; BDS_TearDownDevice relies on this when it ends the
  // parser next.
  stopReception();
  record("close " + std::to_string(i_deviceIndex));
  g_session = nullptr;
  return 0;
}

int BDS_CloseAdministrationDeviceSession(int i_deviceIndex) {
  record("closeadmin " + std::to_string(i_deviceIndex));
  return 0;
}

int BDS_ExchangeCommandWithBiometricDevice(int, const unsigned char* i_command,
                                           unsigned char* o_answer) {
  // Byte 1 gives the number of bytes after the first two, so the frame is that plus 2.
  std::vector<uint8_t> l_frame(i_command, i_command + 2 + i_command[1]);
  // A write is recorded by its six leading bytes alone, without the data.
  record("ilv " + hex(l_frame.data(), l_frame[0] == 0x11 ? 6 : l_frame.size()));
  Responder l_responder;
  {
    std::lock_guard<std::mutex> l_lock(g_mutex);
    // Copied under the lock and called outside it, so a responder may itself call setResponder or
    // calls without a deadlock.
    l_responder = g_responder;
  }
  uint8_t l_answer[64] = {};
  int l_result = l_responder ? l_responder(l_frame, l_answer) : modelAnswer(l_frame, l_answer);
  // On failure the caller's buffer keeps its content.
  if (l_result == 0) memcpy(o_answer, l_answer, sizeof(l_answer));
  return l_result;
}

int BDS_Start_Acquisiton(BDS_DeviceSession* i_session) {
  record("start");
  startReception(i_session);
  return 0;
}

int BDS_Stop_Acquisition(int i_deviceIndex) {
  // Reception stops even when the scripted result reports a failure.
  stopReception();
  record("stop " + std::to_string(i_deviceIndex));
  return g_scanner.m_stopAcquisitionResult;
}

int BDS_GetPluggedStatus(int) { return g_scanner.m_pluggedStatus; }
int BDS_GetCabletStatus(void) { return 0; }
int StartDeviceNotification(DeviceNotificationCallback) { return 0; }
int StopDeviceNotification(void) { return 0; }
}
