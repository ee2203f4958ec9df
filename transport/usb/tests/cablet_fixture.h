// Cablet on the emulated bus: a fresh bus, short waits, and a session whose raw-data callback
// records every block it is handed.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "BDS_Cablet.h"
#include "BDS_CabletTiming.h"
#include "BDS_Cypress.h"
#include "BDS_DeviceSession.h"
#include "DravikEmulator.h"

namespace cablet_test {

// What the reception thread handed over, block by block.
struct Capture {
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<std::vector<unsigned char>> m_blocks;
  std::vector<const unsigned char*> m_pointers;
  size_t m_bytes = 0;
  int m_brokenCalls = 0;
  int m_brokenHandle = -1;
};
Capture& capture();
// Bytes handed over so far, read under the capture's lock (the stream may be running).
size_t capturedBytes();

int recordBlock(BDS_DeviceSession* i_session, const unsigned char* i_data, int i_length);
int recordBroken(int i_handle);

// Waits until i_done() holds (checked under the capture's lock) or i_ms pass.
template <typename F>
bool waitFor(F i_done, int i_ms = 5000) {
  std::unique_lock<std::mutex> l_lock(capture().m_lock);
  return capture().m_changed.wait_for(l_lock, std::chrono::milliseconds(i_ms), i_done);
}

class CabletTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A scanner on the bus, unpaced unless the configuration says otherwise.
  std::shared_ptr<dravik_emulator::Scanner> plug(dravik_emulator::ScannerConfig i_config = {});
  // The session record Halcore would pass: index 0, the recording callbacks.
  void initSession(int i_index = 0);

  BDS_DeviceSession m_session{};
  HANDLE m_purge = nullptr;
};

// Another process that holds the command mutex "Dravik_ILV_Mutex" until released.
class CommandMutexHolder {
 public:
  CommandMutexHolder() = default;
  CommandMutexHolder(const CommandMutexHolder&) = delete;
  CommandMutexHolder& operator=(const CommandMutexHolder&) = delete;
  ~CommandMutexHolder() { release(); }
  // Starts the process; true once it holds the mutex.
  bool hold();
  // Lets it go; true when the process had held the mutex and ended cleanly.
  bool release();

 private:
  int m_child = -1;
  int m_toParent[2] = {-1, -1};
  int m_toChild[2] = {-1, -1};
};

// A blank-slate emulated scanner configuration with no pacing.
dravik_emulator::ScannerConfig fastConfig();

}  // namespace cablet_test
