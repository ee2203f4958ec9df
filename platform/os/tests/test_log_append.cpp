// Appending to a log file of the log folder.
#include "BDS_OSLog.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Passes the length without the terminator, so only the text itself is expected in the file.
int append(const char* i_name, const std::string& i_text) {
  return BDS_OS_AppendToLogFile(i_name, i_text.data(), i_text.size());
}

// Gives each test a log folder named after it, so counting the entries there sees no other test's
// files.
class LogAppend : public testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::path(dravik_test::processDir()) / "logs" /
            testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(m_dir);
    m_saved = getenv("TESSEL_LOG_DIR");
    setenv("TESSEL_LOG_DIR", m_dir.c_str(), 1);
  }
  void TearDown() override { setenv("TESSEL_LOG_DIR", m_saved.c_str(), 1); }
  fs::path m_dir;
  std::string m_saved;
};

// Only the part after the last slash names the file, so "../../Escaped.log" lands in the log
// folder as "Escaped.log". A name whose last part is empty, "." or ".." is refused, as is null.
TEST_F(LogAppend, AppendsInTheLogFolderUnderTheLastNameComponent) {
  struct Case {
    const char* m_name;
    int m_result;
    const char* m_file;  // where the text lands, in the log folder
  } const kCases[] = {
      {"Log_OBR_v25.txt", 0, "Log_OBR_v25.txt"},
      {"Log_OBR_v25.txt", 0, "Log_OBR_v25.txt"},  // appended, not rewritten
      {"../../Escaped.log", 0, "Escaped.log"},
      {"/etc/Absolute.log", 0, "Absolute.log"},
      {"sub/", -1, nullptr},
      {".", -1, nullptr},
      {"..", -1, nullptr},
      {"", -1, nullptr},
      {nullptr, -1, nullptr},
  };
  for (const Case& k : kCases) EXPECT_EQ(append(k.m_name, "line\n"), k.m_result) << k.m_name;
  EXPECT_EQ(dravik_test::readFile(m_dir / "Log_OBR_v25.txt"), "line\nline\n");
  EXPECT_EQ(dravik_test::readFile(m_dir / "Escaped.log"), "line\n");
  EXPECT_EQ(dravik_test::readFile(m_dir / "Absolute.log"), "line\n");
  // Three files for four successful appends, as two share a name; the refused names created
  // nothing.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 3);
}

TEST_F(LogAppend, NeverThroughALinkNorIntoAnythingButARegularFile) {
  const fs::path l_victim = m_dir / "victim";
  std::ofstream(l_victim) << "keep";
  fs::create_symlink(l_victim, m_dir / "Linked.log");
  // Opening a FIFO for writing normally waits until a reader comes, so a blocking open would hang
  // the test here.
  ASSERT_EQ(mkfifo((m_dir / "Fifo.log").c_str(), 0600), 0);
  fs::create_directory(m_dir / "Folder.log");
  for (const char* l_name : {"Linked.log", "Fifo.log", "Folder.log"})
    EXPECT_EQ(append(l_name, "line\n"), -1) << l_name;  // the FIFO has no reader: no waiting
  EXPECT_EQ(dravik_test::readFile(l_victim), "keep");
}

TEST_F(LogAppend, WithoutALogFolderTheWorkingDirectory) {
  const fs::path l_saved = fs::current_path();
  // The relative name must resolve inside this test's own folder once the variable is gone.
  fs::current_path(m_dir);
  unsetenv("TESSEL_LOG_DIR");
  const int l_result = append("Here.log", "x");
  // The working directory belongs to the whole process, so it is put back before the checks.
  fs::current_path(l_saved);
  EXPECT_EQ(l_result, 0);
  EXPECT_EQ(dravik_test::readFile(m_dir / "Here.log"), "x");
}

}  // namespace
