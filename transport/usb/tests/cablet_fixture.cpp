/*
 * Gives each test a fresh emulated bus, records what the driver's callbacks deliver and can hold
 * the command mutex from a second process. The callbacks write into one process-wide Capture under
 * its lock and signal each change, which wakes a test blocked in waitFor. SetUp empties that
 * record, so tests do not see each other's blocks. The mutex holder is a forked child that talks
 * to the test over two pipes: hold returns once the child has reported, and release once it has
 * ended.
 */
#include "cablet_fixture.h"

#include "tessel_hold.h"
#include "test_env.h"

#include <sys/wait.h>
#include <unistd.h>

namespace cablet_test {

Capture& capture() {
  static Capture l_capture;
  return l_capture;
}

size_t capturedBytes() {
  std::lock_guard<std::mutex> l_lock(capture().m_lock);
  return capture().m_bytes;
}

// The bytes are copied, so they stay valid after the driver reuses its buffer. The pointer is kept
// only as an address to compare.
int recordBlock(BDS_DeviceSession* i_session, const unsigned char* i_data, int i_length) {
  (void)i_session;
  std::lock_guard<std::mutex> l_lock(capture().m_lock);
  capture().m_blocks.emplace_back(i_data, i_data + i_length);
  capture().m_pointers.push_back(i_data);
  capture().m_bytes += (size_t)i_length;
  capture().m_changed.notify_all();
  return 0;
}

int recordBroken(int i_handle) {
  std::lock_guard<std::mutex> l_lock(capture().m_lock);
  ++capture().m_brokenCalls;
  capture().m_brokenHandle = i_handle;
  capture().m_changed.notify_all();
  return 0;
}

bool CommandMutexHolder::hold() {
  // Both pipes have to exist before the fork so that the child inherits them; each carries one
  // direction.
  if (pipe(m_toParent) != 0 || pipe(m_toChild) != 0) return false;
  m_child = fork();
  if (m_child < 0) return false;
  if (m_child == 0) {
    // Held until the process ends: _exit runs no destructor.
    tessel::Mutex l_mutex("Dravik_ILV_Mutex");
    tessel::Hold l_hold(l_mutex, 5000);
    const bool l_owned = l_hold.waitResult() == WAIT_OBJECT_0;
    const char l_report = l_owned ? 'L' : 'F';
    char l_byte = 0;
    // After its report the child blocks in read, still owning the mutex, until release sends a
    // byte.
    if (write(m_toParent[1], &l_report, 1) != 1 || read(m_toChild[0], &l_byte, 1) < 0) _exit(3);
    _exit(l_owned ? 0 : 2);
  }
  char l_byte = 0;
  // Waits for the report, so a test continues only when the mutex is really taken; 'F' means the
  // child could not get it.
  return read(m_toParent[0], &l_byte, 1) == 1 && l_byte == 'L';
}

bool CommandMutexHolder::release() {
  // Makes a second call harmless, such as the destructor's after an explicit release.
  if (m_child <= 0) return false;
  const bool l_told = write(m_toChild[1], "x", 1) == 1;
  int l_status = 0;
  // Waiting for the child's end ensures that the mutex is free on return and leaves no zombie
  // process.
  const bool l_ended = waitpid(m_child, &l_status, 0) == m_child;
  m_child = -1;
  for (int* l_pipe : {m_toParent, m_toChild})
    for (int l_i = 0; l_i < 2; ++l_i) close(l_pipe[l_i]);
  return l_told && l_ended && WIFEXITED(l_status) && WEXITSTATUS(l_status) == 0;
}

dravik_emulator::ScannerConfig fastConfig() {
  dravik_emulator::ScannerConfig l_config;
  l_config.m_framesPerSecond = 0.0;
  l_config.m_renumerationDelayMs = 5;
  return l_config;
}

void CabletTest::SetUp() {
  setenv("DRAVIK_USB", "emulated", 1);
  ASSERT_EQ(chdir((dravik_test::processDir() + "/tmp").c_str()), 0);
  // The name is relative, so this follows the chdir. The remembered options are dropped
  // afterwards, or settings from an earlier test would live on.
  unlink("Dravik.ini");
  BDS_Cypress_ForgetOptionFile();
  dravik_emulator::resetBus();
  BDS_Cablet_SetTimeScale(0.02);
  std::lock_guard<std::mutex> l_lock(capture().m_lock);
  capture().m_blocks.clear();
  capture().m_pointers.clear();
  capture().m_bytes = 0;
  capture().m_brokenCalls = 0;
  capture().m_brokenHandle = -1;
}

void CabletTest::TearDown() {
  // Sessions are closed before the purge event, because m_session carries that same handle. The
  // time scale is restored last so that closing still runs with short waits.
  for (int l_i = 0; l_i < CYPRESS_MAX_DEVICES; ++l_i)
    if (BDS_Cypress_IsOpen(l_i)) BDS_CloseBiometricDeviceSession(l_i);
  if (m_purge) CloseHandle(m_purge);
  dravik_emulator::resetBus();
  BDS_Cablet_SetTimeScale(1.0);
}

std::shared_ptr<dravik_emulator::Scanner> CabletTest::plug(
    dravik_emulator::ScannerConfig i_config) {
  return dravik_emulator::plugScanner(i_config);
}

void CabletTest::initSession(int i_index) {
  m_session.m_deviceIndex = i_index;
  m_session.m_handle = i_index;
  m_session.m_rawDataCallback = recordBlock;
  m_session.m_brokenDeviceCallback = recordBroken;
  // Has to come before the next line, which copies the handle into the session.
  createWindowsEvent(&m_purge, 0, 1, "PurgeReceptionEvent");
  m_session.m_purgeReceptionEvent = m_purge;
}

}  // namespace cablet_test
