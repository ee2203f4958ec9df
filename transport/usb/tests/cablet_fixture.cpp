#include "cablet_fixture.h"

#include "test_env.h"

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

dravik_emulator::ScannerConfig fastConfig() {
  dravik_emulator::ScannerConfig l_config;
  l_config.m_framesPerSecond = 0.0;
  l_config.m_renumerationDelayMs = 5;
  return l_config;
}

void CabletTest::SetUp() {
  setenv("DRAVIK_USB", "emulated", 1);
  ASSERT_EQ(chdir((dravik_test::processDir() + "/tmp").c_str()), 0);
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
  for (int l_i = 0; l_i < CYPRESS_MAX_DEVICES; ++l_i)
    if (BDS_Cypress_IsOpen(l_i)) BDS_CloseBiometricDeviceSession(l_i);
  if (m_purge) CloseHandle(m_purge);
  dravik_emulator::resetBus();
  BDS_Cablet_SetTimeScale(1.0);
}

std::shared_ptr<dravik_emulator::Scanner> CabletTest::plug(dravik_emulator::ScannerConfig i_config) {
  return dravik_emulator::plugScanner(i_config);
}

void CabletTest::initSession(int i_index) {
  m_session.m_deviceIndex = i_index;
  m_session.m_handle = i_index;
  m_session.m_rawDataCallback = recordBlock;
  m_session.m_brokenDeviceCallback = recordBroken;
  createWindowsEvent(&m_purge, 0, 1, "PurgeReceptionEvent");
  m_session.m_purgeReceptionEvent = m_purge;
}

}  // namespace cablet_test
