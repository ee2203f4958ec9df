// The set-up of the SDK's tests on the emulated scanner: the real transport on the emulated bus,
// Cablet's waits at a tenth and the SDK's shortened, one scanner plugged before each test and
// the bus emptied after it. A fixture derives from EmulatedScannerTest (with WithParamInterface for
// parameters), passes its scanner in its constructor, and calls SetUp and TearDown from its own.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "DravikEmulator.h"

namespace dravik_test {

struct EmulatedSetup {
  unsigned char m_sensorId;  // container 3 byte 0 of the plugged scanner
  double m_framesPerSecond;
  // The plug event's poll and the broken-device close's margin (DRAVIK_TEST_PLUG_POLL_MS,
  // DRAVIK_TEST_BROKEN_MARGIN_MS), left as they are when null.
  const char* m_plugPollMs = nullptr;
  const char* m_brokenMarginMs = nullptr;
};

class EmulatedScannerTest : public testing::Test {
 protected:
  explicit EmulatedScannerTest(const EmulatedSetup& i_setup) : m_setup(i_setup) {}
  // Sets the waits, empties the bus and plugs the scanner (m_scanner).
  void SetUp() override;
  // Empties the bus; a fixture closes its device before.
  void TearDown() override;

  const EmulatedSetup m_setup;
  std::shared_ptr<dravik_emulator::Scanner> m_scanner;
};

}  // namespace dravik_test
