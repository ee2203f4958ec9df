// Levels and switches from tessel.ini.
#include "tessel_config_fixture.h"

#include <unistd.h>

#include <filesystem>

namespace {

// The module number passed to printLog indexes this array, g_s_files and m_levels alike, so the
// three must keep the same order.
const char* const g_s_keys[] = {"USB_LogLevel=", "SDK_LogLevel=", "Trelm_LogLevel="};
const char* const g_s_files[] = {"Cablet.log", "Halcore.log", "Trelm.log"};

// In each row m_levelDbg is the highest of the three levels: 0, 3 and 1 give 3. A module silenced
// with -1 leaves it at 0, because the other two are still at 0.
struct LevelCase {
  const char* m_config;
  int m_levels[3];  // effective level of USB, SDK, Trelm
  int m_levelDbg;
};

// Each row: a file, and the highest level that each module's key lets through.
const LevelCase g_a_levelCases[] = {
    {"", {0, 0, 0}, 0},
    {"USB_LogLevel=2\n", {2, 0, 0}, 2},
    {"SDK_LogLevel=3\nTrelm_LogLevel=1\n", {0, 3, 1}, 3},
    {"  usb_loglevel =  1  \r\n", {1, 0, 0}, 1},             // case, blanks, CRLF
    {"; SDK_LogLevel=3\n# USB_LogLevel=3\n", {0, 0, 0}, 0},  // comments
    {"[Tessel]\nSDK_LogLevel=2\n", {0, 2, 0}, 2},            // a section header changes nothing
    {"Trelm_LogLevel=-1\n", {0, 0, -1}, 0},                  // -1 silences a module
    {"SDK_LogLevel=1\nSDK_LogLevel=3\n", {0, 3, 0}, 3},      // the last line wins
    {"SDK_LogLevel=abc\nUSB_LogLevel=\nTrelm_LogLevel=2x\nSDK_LogLevel\n=3\n", {0, 0, 0}, 0},
};

class LevelFilter : public TesselConfig, public testing::WithParamInterface<LevelCase> {};

// Logs one line per level for each module, then checks that exactly the lines up to the configured
// level arrived. With SDK at 3, levels -1 to 3 must be in Halcore.log and 4 must be missing.
TEST_P(LevelFilter, WritesExactlyTheLevelsConfiguredUnderTheKey) {
  const LevelCase& l_case = GetParam();
  useConfig(l_case.m_config);
  EXPECT_EQ(g_LevelDbg, l_case.m_levelDbg);
  for (int l_module = 0; l_module < 3; ++l_module) {
    // Lines left by an earlier row would count as written by this one.
    std::filesystem::remove(dir() + "/" + g_s_files[l_module]);
    // The range goes past the configured levels at both ends: 4 is above every row's limit, and -1
    // still passes in a module set to -1, since only higher levels are dropped.
    for (int l_level = -1; l_level <= 4; ++l_level) {
      printLog(l_module, g_s_files[l_module], g_s_keys[l_module], __FILE__, __LINE__, "fn", l_level,
               "level %d\n", l_level);
    }
    const std::string l_log = readLog(g_s_files[l_module]);
    for (int l_level = -1; l_level <= 4; ++l_level) {
      // The newline in the searched text closes the number, so a longer number starting with the
      // same digit would not match.
      const bool l_written = l_log.find("level " + std::to_string(l_level) + "\n") !=
                             std::string::npos;
      EXPECT_EQ(l_written, l_level <= l_case.m_levels[l_module])
          << g_s_keys[l_module] << " level " << l_level;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, LevelFilter, testing::ValuesIn(g_a_levelCases),
                         [](const testing::TestParamInfo<LevelCase>& i_info) {
                           // The configuration texts contain characters that test names may not
                           // have, so the rows are named by index, Row0 onwards.
                           return "Row" + std::to_string(i_info.index);
                         });

// Six bad lines come before a good one, which must still take effect. The bad ones are a level
// that is no number, a line without "=", a value above a byte, an unknown switch number, an
// unclosed section and an over-long key.
TEST_F(TesselConfig, IgnoredLinesAreNotedAndTheRestApplies) {
  useConfig(
      "SDK_LogLevel=abc\n"
      "just words\n"
      "Param0=300\n"
      "Param99=1\n"
      "[unclosed\n" +
      std::string(5000, 'x') +
      "=1\n"
      "USB_LogLevel=2\n");
  EXPECT_EQ(g_LevelDbg, 2);
  const std::string l_notes = readLog("Tessel.log");
  // The strings between colons are line numbers: the second, fifth and sixth lines are looked for
  // by position, the others by their text.
  for (const char* l_expected : {"\"abc\"", ":2:", "Param0=300", "Param99=1", ":5:", ":6:"}) {
    EXPECT_NE(l_notes.find(l_expected), std::string::npos) << l_expected << " in\n" << l_notes;
  }
  // The sixth line has 5000 of these letters; a run of 100 in the log would mean its text was
  // copied there.
  EXPECT_EQ(l_notes.find(std::string(100, 'x')), std::string::npos) << "over-long text echoed";
}

// Param3=0x10 must read as 16, and "param15 = 1" shows that case and blanks do not matter.
// Param4=-1 does not fit a byte, so the switch counts as not configured.
TEST_F(TesselConfig, SwitchesAreReadAsBytes) {
  useConfig("Param0=1\nparam15 = 1\nParam3=0x10\nParam4=-1\n");
  struct {
    int m_number;
    unsigned char m_value;
    int m_configured;
  } const l_cases[] = {{0, 1, 1}, {15, 1, 1}, {3, 16, 1}, {4, 0, 0},
                       {1, 0, 0}, {-1, 0, 0}, {64, 0, 0}, {100000, 0, 0}};
  for (const auto& l_case : l_cases) {
    // The odd start value shows that the output is written even for unset and out-of-range
    // numbers, where 0 is expected.
    unsigned char l_value = 0xEE;
    EXPECT_EQ(getParamValue(l_case.m_number, &l_value), l_case.m_configured) << l_case.m_number;
    EXPECT_EQ(l_value, l_case.m_value) << l_case.m_number;
  }
  // Param0 is configured here, so the 0 comes from the null output pointer alone.
  EXPECT_EQ(getParamValue(0, nullptr), 0);
}

TEST_F(TesselConfig, MissingOrUnreadableFileMeansDefaults) {
  // Starts from settings that differ from the defaults, so the checks below prove that a failed
  // read resets them.
  useConfig("SDK_LogLevel=3\nParam0=1\n");
  ASSERT_EQ(g_LevelDbg, 3);
  for (const std::string& l_path : {dir() + "/none.ini", dir()}) {  // absent, then a folder
    setenv("TESSEL_CONFIG", l_path.c_str(), 1);
    tesselReloadConfig();
    EXPECT_EQ(g_LevelDbg, 0) << l_path;
    unsigned char l_value = 0xEE;
    getParamValue(0, &l_value);
    EXPECT_EQ(l_value, 0) << l_path;
  }
  EXPECT_NE(readLog("Tessel.log").find("unreadable"), std::string::npos);
}

TEST_F(TesselConfig, WithoutTheVariableTheWorkingDirectoryFileCounts) {
  const std::string l_work = dir() + "/work";
  std::filesystem::create_directories(l_work);
  std::ofstream(l_work + "/tessel.ini") << "Trelm_LogLevel=2\n";
  char l_previous[4096];
  // The working directory belongs to the whole process, so it is saved here and put back at the
  // end for the tests that follow.
  ASSERT_NE(getcwd(l_previous, sizeof l_previous), nullptr);
  ASSERT_EQ(chdir(l_work.c_str()), 0);
  // The variable would take precedence over the file in the working directory, so it has to be
  // gone before the reload.
  unsetenv("TESSEL_CONFIG");
  tesselReloadConfig();
  EXPECT_EQ(g_LevelDbg, 2);
  ASSERT_EQ(chdir(l_previous), 0);
}

}  // namespace
