/*
 * Polls a condition against a deadline and reads text files from the process folder.
 */
#include "test_env.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

bool dravik_test::eventually(const std::function<bool()>& i_condition, int i_ms) {
  const auto l_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(i_ms);
  while (!i_condition()) {
    // One last look after the deadline, so a condition that came true during the final sleep still
    // counts.
    if (std::chrono::steady_clock::now() > l_deadline) return i_condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::string dravik_test::processFile(const std::string& i_name) {
  std::ifstream l_file(processDir() + "/" + i_name);
  std::stringstream l_text;
  l_text << l_file.rdbuf();
  return l_text.str();
}
