// Benchmarks of Halcore on the emulated scanner: a folder of their own for lock, temporary and
// log files, the emulated transport with its waits shortened, a manufactured scanner plugged,
// and device 0 opened (and calibrated at open).
#pragma once

#include <stdlib.h>

#include <memory>
#include <string>

#include "BDS_Halcore.h"
#include "BDS_ManufacturingContainer.h"
#include "DravikEmulator.h"

namespace bench_support {

// Plugs the scanner with i_framesPerSecond; o_folder receives the run's folder. False when the
// folder cannot be made.
inline bool plugEmulatedScanner(const char* i_tag, double i_framesPerSecond,
                                std::shared_ptr<dravik_emulator::Scanner>* o_scanner,
                                std::string* o_folder = nullptr) {
  std::string l_template = std::string("/tmp/") + i_tag + "-XXXXXX";
  if (!mkdtemp(&l_template[0])) return false;
  if (o_folder) *o_folder = l_template;
  setenv("DRAVIK_LOCK_DIR", l_template.c_str(), 1);
  setenv("TMP", l_template.c_str(), 1);
  setenv("TESSEL_LOG_DIR", l_template.c_str(), 1);
  setenv("DRAVIK_USB", "emulated", 1);
  setenv("DRAVIK_CABLET_TIME_SCALE", "0.01", 1);
  setenv("DRAVIK_TEST_OPEN_SETTLE_MS", "0", 1);
  setenv("DRAVIK_TEST_EXTRACTION_START_MS", "0", 1);
  setenv("DRAVIK_TEST_SELECT_MODE_PAUSE_MS", "0", 1);
  dravik_emulator::ScannerConfig l_config;
  l_config.m_sensorId = SI_SLAP;
  l_config.m_framesPerSecond = i_framesPerSecond;
  *o_scanner = dravik_emulator::plugScanner(l_config);
  return true;
}

// Plugs the scanner as above and opens it. True when the open succeeded.
inline bool openEmulatedScanner(const char* i_tag, double i_framesPerSecond,
                                std::shared_ptr<dravik_emulator::Scanner>* o_scanner,
                                std::string* o_folder = nullptr) {
  if (!plugEmulatedScanner(i_tag, i_framesPerSecond, o_scanner, o_folder)) return false;
  int l_handle = -1;
  return BDS_OpenBiometricDevice(0, &l_handle, nullptr) == RC_OK;
}

}  // namespace bench_support
