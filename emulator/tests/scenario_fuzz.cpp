// The scenario parser and the command set on arbitrary input.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "IlvEngine.h"
#include "Scenario.h"

// Each input is used twice: as the text of a scenario and as a command to a device whose
// containers are zero-filled to their full size.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* i_data, size_t i_size) {
  const std::string l_text(reinterpret_cast<const char*>(i_data), i_size);
  std::vector<dravik_emulator::ScenarioScanner> l_scanners;
  dravik_emulator::ParseScenario(l_text.c_str(), l_scanners);
  dravik_emulator::IlvDevice l_device;
  for (int l_c = 0; l_c < ILV_CONTAINER_COUNT; ++l_c)
    l_device.m_containers[l_c].assign((size_t)dravik_emulator::IlvContainerSize(l_c), 0);
  // The command set sees at most the first 300 bytes; an input of 1000 bytes is answered as 300.
  dravik_emulator::IlvAnswer(l_device, i_data, (int)(i_size > 300 ? 300 : i_size));
  return 0;
}
