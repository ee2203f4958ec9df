// Writes a tessel.ini of the test's own and makes Tessel read it.
#pragma once

#include "tessel.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

class TesselConfig : public testing::Test {
 protected:
  // Without this reload the levels and switches of one test would still apply in the next.
  void TearDown() override {
    unsetenv("TESSEL_CONFIG");
    tesselReloadConfig();
  }
  static std::string dir() { return dravik_test::processDir(); }
  static void useConfig(const std::string& i_text) {
    const std::string l_path = dir() + "/tessel.ini";
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the reload below reads it.
    std::ofstream(l_path) << i_text;
    setenv("TESSEL_CONFIG", l_path.c_str(), 1);
    tesselReloadConfig();
  }
  static std::string readLog(const std::string& i_name) {
    // A log that does not exist reads as an empty string, so tests need not check for the file
    // first.
    std::ifstream l_in(dir() + "/" + i_name);
    std::stringstream l_text;
    l_text << l_in.rdbuf();
    return l_text.str();
  }
};
