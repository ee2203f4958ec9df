// Log lines: layout, whole lines under concurrency, long texts, file names.
#include "child_process.h"
#include "tessel_config_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <thread>
#include <vector>

namespace {

class Log : public TesselConfig {
 protected:
  // With level 3, messages of levels 1 and 2 are written and those of level 4 are dropped.
  void SetUp() override { useConfig("SDK_LogLevel=3\n"); }
};

TEST_F(Log, ALineCarriesItsFieldsAndOneLineEnd) {
  // The first call passes a full source path and a text with a line end, the second a bare file
  // name and a text without one. Both must come out in the same layout.
  printLog(1, "Halcore.log", "SDK_LogLevel=", "/src/sdk/BDS_Halcore.cpp", 120, "BDS_StartAcq", 1,
           "Entering BDS_StartAcq.\n");
  printLog(1, "Halcore.log", "SDK_LogLevel=", "BDS_Halcore.cpp", 121, "BDS_StartAcq", 2,
           "no line end %d", 7);
  const std::string l_log = readLog("Halcore.log");
  const std::regex l_layout(
      R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} Halcore\(1\) T\d+ BDS_Halcore\.cpp:120 BDS_StartAcq L1: Entering BDS_StartAcq\.
.* BDS_Halcore\.cpp:121 BDS_StartAcq L2: no line end 7
)");
  // regex_match has to fit the whole file, so a doubled or missing line end, or a third line,
  // fails the test.
  EXPECT_TRUE(std::regex_match(l_log, l_layout)) << l_log;
}

TEST_F(Log, AFilteredCallFormatsNothing) {
  // Formatting this would read through a wild pointer.
  const char* const l_wild = reinterpret_cast<const char*>(uintptr_t{16});
  // Level 4 lies above the configured 3, so the call must return before it looks at its arguments,
  // and before it creates the log file.
  EXPECT_EQ(printLog(1, "Halcore.log", "SDK_LogLevel=", __FILE__, __LINE__, "fn", 4, "%s", l_wild),
            0);
  EXPECT_FALSE(std::filesystem::exists(dir() + "/Halcore.log"));
}

TEST_F(Log, AnOverLongTextIsCutAndMarked) {
  const std::string l_text(20000, 'y');
  EXPECT_EQ(printLog(1, "Halcore.log", "SDK_LogLevel=", __FILE__, __LINE__, "fn", 1, "%s",
                     l_text.c_str()),
            1);
  const std::string l_log = readLog("Halcore.log");
  // The limit covers the whole line, its leading fields included, so of the 20000 characters fewer
  // than 8192 remain. The mark and the line end are the last 7 bytes.
  EXPECT_LE(l_log.size(), 8192u);
  EXPECT_EQ(l_log.substr(l_log.size() - 7), " [...]\n");
  EXPECT_EQ(std::count(l_log.begin(), l_log.end(), '\n'), 1);
}

TEST_F(Log, ALogNameNeverLeavesTheLogFolder) {
  std::filesystem::create_directories(dir() + "/sub");
  // The log folder moves one level down so that a name starting with "../" would, if followed,
  // land in dir(), where the test can look for it.
  setenv("TESSEL_LOG_DIR", (dir() + "/sub").c_str(), 1);
  printLog(1, "../Escaped.log", "SDK_LogLevel=", __FILE__, __LINE__, "fn", 1, "x\n");
  // Once its folder part is dropped this name is just "..", which cannot be a file, so nothing is
  // logged and the result is 0. A null name gives the same.
  EXPECT_EQ(printLog(1, "sub/..", "SDK_LogLevel=", __FILE__, __LINE__, "fn", 1, "x\n"), 0);
  EXPECT_EQ(printLog(1, nullptr, "SDK_LogLevel=", __FILE__, __LINE__, "fn", 1, "x\n"), 0);
  setenv("TESSEL_LOG_DIR", dir().c_str(), 1);
  EXPECT_TRUE(std::filesystem::exists(dir() + "/sub/Escaped.log"));
  EXPECT_FALSE(std::filesystem::exists(dir() + "/Escaped.log"));
}

constexpr int g_i_threads = 8;
constexpr int g_i_linesPerThread = 400;

void writeLines(char i_process) {
  std::vector<std::thread> l_threads;
  for (int l_t = 0; l_t < g_i_threads; ++l_t) {
    l_threads.emplace_back([=] {
      // Length and letter both depend on the thread: thread 0 writes 200 times 'a', thread 7
      // writes 459 times 'h'. A line that was cut or mixed with another cannot match its own
      // thread's payload.
      const std::string l_payload(200 + 37 * l_t, static_cast<char>('a' + l_t));
      for (int l_n = 0; l_n < g_i_linesPerThread; ++l_n) {
        printLog(2, "Trelm.log", "Trelm_LogLevel=", __FILE__, __LINE__, "writer", 0,
                 "<%c %d %d %s>\n", i_process, l_t, l_n, l_payload.c_str());
      }
    });
  }
  for (auto& l_thread : l_threads) l_thread.join();
}

TEST_F(Log, LinesOfManyThreadsInTwoProcessesStayWhole) {
  // The child is started before this process has writer threads, so the fork happens with none of
  // them running. Both sides then append to the same file at once.
  ChildProcess l_child([](int) {
    writeLines('C');
    return 0;
  });
  writeLines('P');
  ASSERT_EQ(l_child.join(), 0);

  std::ifstream l_in(dir() + "/Trelm.log");
  const std::regex l_line(R"(.* writer L0: <([CP]) (\d) (\d+) ([a-z]+)>)");
  std::map<std::pair<char, int>, int> l_next;  // per writer: the next line number expected
  std::string l_text;
  int l_lines = 0;
  while (std::getline(l_in, l_text)) {
    ++l_lines;
    std::smatch l_match;
    ASSERT_TRUE(std::regex_match(l_text, l_match, l_line)) << "line " << l_lines << ": " << l_text;
    const int l_thread = std::stoi(l_match[2]);
    const std::string l_payload = l_match[4];
    ASSERT_EQ(l_payload, std::string(200 + 37 * l_thread, static_cast<char>('a' + l_thread)));
    // A writer not seen before starts at 0 through the map's default value. Lines of different
    // writers may interleave freely, but within one writer a lost, repeated or reordered line
    // breaks the count.
    int& l_expected = l_next[{l_match[1].str()[0], l_thread}];
    ASSERT_EQ(std::stoi(l_match[3]), l_expected) << "line " << l_lines;
    ++l_expected;
  }
  // 2 processes with 8 threads of 400 lines make 6400. This catches lines lost at the end of a
  // writer's run, which the running numbers cannot show.
  EXPECT_EQ(l_lines, 2 * g_i_threads * g_i_linesPerThread);
}

}  // namespace
