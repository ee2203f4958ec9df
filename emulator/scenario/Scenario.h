// The scenario file ($DRAVIK_EMULATOR) that sets up the emulated bus for a program:
//
//   # one [scanner] section per scanner, in plug order
//   [scanner]
//   serial = DRV100-000001        manufacturer = ..., product = ...
//   sensor = 0x80                 layout = 1, calibration_block = 1
//   firmware = 0x020100           blank = 0 (1: a blank controller to bring up)
//   alt_settings = 1              fps = 6 (0: unpaced), autotest = 0
//   scene = empty 12              scene steps in order: "empty N", "smudge N",
//   scene = fingers 4 30          "fingers COUNT N" (COUNT fingers in their places for N frames)
//   loop = 0                      1: the scene starts over at its end
//   command_record = /path/file   each command frame received, as a line of hex bytes
//
// Keys before the first section belong to a first scanner.
#pragma once

#include <vector>

#include "DravikEmulator.h"

namespace dravik_emulator {

struct ScenarioScanner {
  ScannerConfig m_config;
  std::vector<SceneStep> m_timeline;
  bool m_loop = false;
};

// 0 and the scanners; -1 for a file that cannot be read or holds a line it does not understand
// (named on stderr), o_scanners then empty.
int LoadScenario(const char* i_path, std::vector<ScenarioScanner>& o_scanners);
// The same for a text in memory.
int ParseScenario(const char* i_text, std::vector<ScenarioScanner>& o_scanners);

}  // namespace dravik_emulator
