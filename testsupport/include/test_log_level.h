// Tessel's log levels for one test process: a tessel.ini of its own, read again at once.
// Only for programs that link Tessel.
#pragma once

#include "tessel.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace dravik_test {

// i_settings holds the lines of the file, "Trelm_LogLevel=1\n" for instance.
inline void setLogLevels(const std::string& i_settings) {
  const std::string l_config = processDir() + "/tessel.ini";
  std::ofstream(l_config) << i_settings;
  setenv("TESSEL_CONFIG", l_config.c_str(), 1);
  tesselReloadConfig();
}

// The same for every test of a program: testing::AddGlobalTestEnvironment(new LogLevels(...)).
class LogLevels : public testing::Environment {
 public:
  explicit LogLevels(const std::string& i_settings) : m_settings(i_settings) {}
  void SetUp() override { setLogLevels(m_settings); }

 private:
  std::string m_settings;
};

}  // namespace dravik_test
