// libhalcore.so loaded as an application loads it, on the emulated scanner of a scenario file
// whose emulator writes every command frame it receives to a record file.
#pragma once

#include <dlfcn.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "BDS_Halcore.h"
#include "test_env.h"

// A function of the loaded library, typed by its declaration in BDS_Halcore.h.
#define SHIPPED_FUNCTION(library, name) reinterpret_cast<decltype(&name)>((library).symbol(#name))

namespace shipped_library {

// Sanitizer builds process a frame many times slower: frames that come faster only queue up.
const int g_i_framesPerSecond = dravik_test::g_b_instrumented ? 2 : 8;

// Each of the thirteen LEDs off, in the order they are switched off.
inline std::vector<std::string> allLedsOff() {
  std::vector<std::string> l_frames;
  for (const char* l_led :
       {"0b", "0a", "09", "08", "03", "02", "01", "00", "04", "0c", "05", "06", "07"})
    l_frames.push_back(std::string("20 03 ") + l_led + " 00 00");
  return l_frames;
}

// The close: every LED off, then the stream stopped.
inline std::vector<std::string> closeCommands() {
  std::vector<std::string> l_frames = allLedsOff();
  l_frames.push_back("31 00");
  return l_frames;
}

class Library {
 public:
  // Loads the library (once per process) on one scanner described by i_scanner, scenario lines
  // such as "sensor = 0xC3".
  bool load(const std::string& i_scanner) {
    m_record = dravik_test::processDir() + "/commands.txt";
    const std::string l_scenario = dravik_test::processDir() + "/scanner.txt";
    std::ofstream(l_scenario) << i_scanner << "\nfps = " << g_i_framesPerSecond
                              << "\ncommand_record = " << m_record << "\n";
    setenv("DRAVIK_USB", "emulated", 1);
    setenv("DRAVIK_EMULATOR", l_scenario.c_str(), 1);
    // A tenth of the real waits: short tests, yet a stream transfer's abort may take 100 ms on a
    // loaded machine before the scanner counts as broken.
    setenv("DRAVIK_CABLET_TIME_SCALE", "0.1", 1);
    setenv("DRAVIK_TEST_EXTRACTION_START_MS", "0", 1);
    setenv("DRAVIK_TEST_OPEN_SETTLE_MS", "0", 1);
    setenv("DRAVIK_TEST_SELECT_MODE_PAUSE_MS", "0", 1);
    m_library = dlopen(HALCORE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    return m_library != nullptr;
  }
  // The library stays loaded: threads it started at load may still run.
  void* symbol(const char* i_name) const { return m_library ? dlsym(m_library, i_name) : nullptr; }

  // The command frames the scanner received, one "20 03 0b 00 00" per frame, in order.
  std::vector<std::string> commands() const {
    std::vector<std::string> l_frames;
    std::ifstream l_file(m_record);
    for (std::string l_line; std::getline(l_file, l_line);) l_frames.push_back(l_line);
    return l_frames;
  }
  // Waits until the commands received from the i_from-th on end with i_tail; false at the
  // deadline.
  bool waitForTail(size_t i_from, const std::vector<std::string>& i_tail,
                   int i_timeoutMs = 10000) const {
    const auto l_deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(i_timeoutMs);
    for (;;) {
      const std::vector<std::string> l_frames = commands();
      if (l_frames.size() >= i_from + i_tail.size() &&
          std::equal(i_tail.begin(), i_tail.end(), l_frames.end() - i_tail.size()))
        return true;
      if (std::chrono::steady_clock::now() >= l_deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

 private:
  void* m_library = nullptr;
  std::string m_record;
};

}  // namespace shipped_library
