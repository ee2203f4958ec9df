/*
 * Runs tables of texts through the port and address checks and compares each verdict with the
 * expected one. For ports it also checks the output argument, which must hold the parsed number on
 * success and keep its earlier value on refusal.
 */
#include "ConfigChecks.h"

#include <gtest/gtest.h>

namespace {

TEST(ConfigChecks, Ports) {
  struct Row {
    std::string m_text;
    bool m_valid;
    int m_port;
  };
  // Parsing is decimal, so "0x50" stops at the x and yields 0, which is out of range. -4294967295
  // would also become 1 if cut to 32 bits.
  const Row l_rows[] = {
      {"1", true, 1},
      {"65535", true, 65535},
      {"49100", true, 49100},
      {"49100abc", true, 49100},  // trailing text ignored, as the service reads it back
      {" 80", true, 80},
      {"\t\n80", true, 80},
      {"+80", true, 80},
      {"080", true, 80},
      {"0", false, 0},
      {"65536", false, 0},
      {"-1", false, 0},
      {"abc", false, 0},
      {"", false, 0},
      {"0x50", false, 0},
      {"80 ", true, 80},
      {"4294967297", false, 0},  // would wrap to 1 in 32 bits
      {"99999999999999999999999", false, 0},
      {"-4294967295", false, 0}};
  for (const Row& l_r : l_rows) {
    // -7 is no valid port, so finding it afterwards proves a refused text wrote nothing.
    int l_port = -7;
    EXPECT_EQ(l_r.m_valid, isValidPort(l_r.m_text, l_port)) << "'" << l_r.m_text << "'";
    EXPECT_EQ(l_r.m_valid ? l_r.m_port : -7, l_port) << "'" << l_r.m_text << "'";
  }
}

TEST(ConfigChecks, Addresses) {
  struct Row {
    const char* m_text;
    bool m_valid;
  };
  const Row l_rows[] = {{"127.0.0.1", true},  {"10.0.0.255", true}, {"192.168.1.20", true},
                        {"127.1", true},      {"0x7f.0.0.1", true}, {"255.255.255.254", true},
                        {"0.0.0.0", false},   {"0", false},         {"255.255.255.255", false},
                        {"", false},          {"localhost", false}, {"256.0.0.1", false},
                        {"1.2.3.4.5", false}, {"1.2.3.", false},    {"::1", false}};
  for (const Row& l_r : l_rows)
    EXPECT_EQ(l_r.m_valid, isValidAddress(l_r.m_text)) << "'" << l_r.m_text << "'";
}

}  // namespace
