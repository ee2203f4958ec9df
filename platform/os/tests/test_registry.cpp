// Registry values from the registry file, on a table of files and look-ups.
#include "BDS_OSIni.h"
#include "BDS_OSRegistry.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <string>

namespace {

// Has no root in front, while the section in the file below starts with HKEY_LOCAL_MACHINE; both
// must name the same key.
const char g_s_key[] = "SOFTWARE\\HOLVA\\SLAP\\PresenceDetection\\Parameters";

// Points the variable at a file of the test's own and unsets it afterwards, so no test inherits
// another's registry.
class Registry : public testing::Test {
 protected:
  void TearDown() override { unsetenv("DRAVIK_REGISTRY"); }
  void useFile(const std::string& i_text) {
    const std::string l_path = dravik_test::processDir() + "/registry.ini";
    std::ofstream(l_path) << i_text;
    setenv("DRAVIK_REGISTRY", l_path.c_str(), 1);
  }
};

// Covers the spellings of a value and the edges of 32 bits: "dword:0000000a" is hexadecimal and
// gives 10, 4294967295 is the largest value that fits, and 4294967296 is one too many. Key and
// value names match in any case, and the root may be HKLM or left out.
TEST_F(Registry, DwordsFromATableOfValues) {
  useFile(
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\HOLVA\\SLAP\\PresenceDetection\\Parameters]\n"
      "Presence=12\n"
      "stability = 0x20\n"
      "WaitStab=dword:0000000a\n"
      "Wait=4294967295\n"
      "Max=4294967296\n"
      "Neg=-1\n"
      "Text=fast\n"
      "Empty=\n"
      "[SOFTWARE\\HOLVA\\SLAP\\Other]\n"
      "Other=5\n");
  const struct {
    const char* m_key;
    const char* m_name;
    int m_result;
    uint32_t m_value;  // 77 when untouched
  } l_cases[] = {
      {g_s_key, "Presence", BDS_OS_INI_OK, 12},
      {g_s_key, "STABILITY", BDS_OS_INI_OK, 0x20},
      {g_s_key, "WaitStab", BDS_OS_INI_OK, 10},
      {g_s_key, "Wait", BDS_OS_INI_OK, 0xFFFFFFFFu},
      {"HKLM\\SOFTWARE\\HOLVA\\SLAP\\PresenceDetection\\Parameters", "Presence", BDS_OS_INI_OK, 12},
      {"software\\holva\\slap\\presencedetection\\parameters", "Presence", BDS_OS_INI_OK, 12},
      {g_s_key, "Max", BDS_OS_INI_BAD_NUMBER, 77},
      {g_s_key, "Neg", BDS_OS_INI_BAD_NUMBER, 77},
      {g_s_key, "Text", BDS_OS_INI_BAD_NUMBER, 77},
      {g_s_key, "Empty", BDS_OS_INI_BAD_NUMBER, 77},
      {g_s_key, "Other", BDS_OS_INI_MISSING, 77},                     // another key's value
      {"SOFTWARE\\HOLVA\\SLAP", "Presence", BDS_OS_INI_MISSING, 77},  // a parent key
  };
  for (const auto& l_case : l_cases) {
    // Set again for each case, so a 77 afterwards proves that a failed read left the output alone.
    uint32_t l_value = 77;
    EXPECT_EQ(BDS_OS_ReadRegistryDword(l_case.m_key, l_case.m_name, &l_value), l_case.m_result)
        << l_case.m_key << " " << l_case.m_name;
    EXPECT_EQ(l_value, l_case.m_value) << l_case.m_name;
  }
}

// The result is the same as for a value missing from an existing file, so a caller needs no
// separate case for it.
TEST_F(Registry, AMissingFileMeansEveryValueIsAbsent) {
  setenv("DRAVIK_REGISTRY", (dravik_test::processDir() + "/none.ini").c_str(), 1);
  uint32_t l_value = 77;
  EXPECT_EQ(BDS_OS_ReadRegistryDword(g_s_key, "Presence", &l_value), BDS_OS_INI_MISSING);
  EXPECT_EQ(l_value, 77u);
}

TEST_F(Registry, ThePathComesFromTheEnvironmentElseEtc) {
  char l_path[64];
  unsetenv("DRAVIK_REGISTRY");
  ASSERT_EQ(BDS_OS_GetRegistryPath(l_path, sizeof l_path), 0);
  EXPECT_STREQ(l_path, "/etc/dravik/registry.ini");
  setenv("DRAVIK_REGISTRY", "/x/reg.ini", 1);
  ASSERT_EQ(BDS_OS_GetRegistryPath(l_path, sizeof l_path), 0);
  EXPECT_STREQ(l_path, "/x/reg.ini");
  // "/x/reg.ini" has 10 characters and needs 11 bytes with its terminator, so 5 are too few.
  EXPECT_EQ(BDS_OS_GetRegistryPath(l_path, 5), -2);
}

}  // namespace
