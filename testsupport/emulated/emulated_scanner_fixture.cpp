#include "emulated_scanner_fixture.h"

#include <stdlib.h>

#include "halcore_test_support.h"

namespace dravik_test {

void EmulatedScannerTest::SetUp() {
  setenv("DRAVIK_USB", "emulated", 1);
  // A tenth of Cablet's waits: tests do not sit through whole time-outs, and an answer or an
  // aborted transfer still has 100 ms to come back on a loaded machine (with a hundredth, a late
  // completion made the device broken).
  setenv("DRAVIK_CABLET_TIME_SCALE", "0.1", 1);
  if (m_setup.m_plugPollMs) setenv("DRAVIK_TEST_PLUG_POLL_MS", m_setup.m_plugPollMs, 1);
  if (m_setup.m_brokenMarginMs) setenv("DRAVIK_TEST_BROKEN_MARGIN_MS", m_setup.m_brokenMarginMs, 1);
  halcore_test::useShortWaits();
  dravik_emulator::resetBus();
  dravik_emulator::ScannerConfig l_config;
  l_config.m_sensorId = m_setup.m_sensorId;
  l_config.m_framesPerSecond = m_setup.m_framesPerSecond;
  m_scanner = dravik_emulator::plugScanner(l_config);
}

void EmulatedScannerTest::TearDown() { dravik_emulator::resetBus(); }

}  // namespace dravik_test
