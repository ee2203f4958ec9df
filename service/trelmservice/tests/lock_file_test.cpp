// The single-instance lock file. This binary's name contains "trelm_service", so a child forked
// from it passes for a running service.
#include "LockFile.h"

#include "test_env.h"
#include "test_log_level.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

extern char** environ;

namespace {

std::string readFile(const std::string& i_path) {
  std::ifstream l_file(i_path);
  std::stringstream l_text;
  l_text << l_file.rdbuf();
  return l_text.str();
}

bool exists(const std::string& i_path) {
  struct stat l_stat;
  return lstat(i_path.c_str(), &l_stat) == 0;
}

// A child process that lives until the test kills it.
class Child {
 public:
  // With a program, that program runs; without, a fork of this test binary.
  explicit Child(const char* i_program = nullptr) {
    if (i_program == nullptr) {
      m_pid = fork();
      if (m_pid == 0) {
        pause();
        _exit(0);
      }
      return;
    }
    const char* const l_argv[] = {i_program, "30", nullptr};
    posix_spawn(&m_pid, i_program, nullptr, nullptr, const_cast<char* const*>(l_argv), environ);
  }
  ~Child() { end(); }
  void end() {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
      m_pid = -1;
    }
  }
  pid_t pid() const { return m_pid; }

 private:
  pid_t m_pid = -1;
};

TEST(LockFile, LivesInTheTemporaryFolder) {
  EXPECT_EQ(getLockFilePath(), std::string(getenv("TMP")) + "/.dravik-trelm_drvk.lock");
}

TEST(LockFile, CreatedWithTheBareProcessId) {
  createLockFile();
  EXPECT_EQ(readFile(getLockFilePath()), std::to_string(getpid()));
}

TEST(LockFile, NoFileMeansNoOtherInstance) {
  unlink(getLockFilePath().c_str());
  EXPECT_FALSE(isAlreadyRunning());
}

struct LockCase {
  const char* m_name;
  // The text to write, given a running child of this binary's name and one of another name.
  std::function<std::string(pid_t i_service, pid_t i_other)> m_text;
  bool m_running;
};

void PrintTo(const LockCase& i_case, std::ostream* o_stream) { *o_stream << i_case.m_name; }

const LockCase kCases[] = {
    {"RunningService", [](pid_t i_service, pid_t) { return std::to_string(i_service); }, true},
    {"OtherProgram", [](pid_t, pid_t i_other) { return std::to_string(i_other); }, false},
    {"IdWithLineEnd", [](pid_t i_service, pid_t) { return std::to_string(i_service) + "\n"; },
     false},
    {"LeadingZero", [](pid_t i_service, pid_t) { return "0" + std::to_string(i_service); }, false},
    {"ThisProcess", [](pid_t, pid_t) { return std::to_string(getpid()); }, false},
    {"Empty", [](pid_t, pid_t) { return std::string(); }, false},
    {"Long", [](pid_t, pid_t) { return std::string(5000, '7'); }, false},
};

class LockFileCase : public testing::TestWithParam<LockCase> {};

TEST_P(LockFileCase, RunningOnlyForAnotherLiveService) {
  Child l_service;
  Child l_other("/bin/sleep");
  ASSERT_GT(l_service.pid(), 0);
  ASSERT_GT(l_other.pid(), 0);
  std::ofstream(getLockFilePath()) << GetParam().m_text(l_service.pid(), l_other.pid());
  EXPECT_EQ(isAlreadyRunning(), GetParam().m_running);
  // A live instance keeps its file; a stale one is removed.
  EXPECT_EQ(exists(getLockFilePath()), GetParam().m_running);
}

INSTANTIATE_TEST_SUITE_P(Texts, LockFileCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LockCase>& i_info) {
                           return std::string(i_info.param.m_name);
                         });

TEST(LockFile, DeadInstanceIsStale) {
  Child l_service;
  pid_t l_pid = l_service.pid();
  l_service.end();
  std::ofstream(getLockFilePath()) << l_pid;
  EXPECT_FALSE(isAlreadyRunning());
  EXPECT_FALSE(exists(getLockFilePath()));
}

TEST(LockFile, PlantedLinkIsNeitherFollowedNorWrittenThrough) {
  const std::string l_target = dravik_test::processDir() + "/victim";
  std::ofstream(l_target) << "keep";
  unlink(getLockFilePath().c_str());
  ASSERT_EQ(symlink(l_target.c_str(), getLockFilePath().c_str()), 0);
  Child l_service;
  std::ofstream(l_target, std::ios::trunc) << l_service.pid();
  // The link is not read: no instance runs, whatever its target says.
  EXPECT_FALSE(isAlreadyRunning());
  createLockFile();
  EXPECT_EQ(readFile(l_target), std::to_string(l_service.pid()));
  EXPECT_EQ(readFile(getLockFilePath()), std::to_string(getpid()));
  struct stat l_stat;
  ASSERT_EQ(lstat(getLockFilePath().c_str(), &l_stat), 0);
  EXPECT_TRUE(S_ISREG(l_stat.st_mode));
}

TEST(LockFile, PlantedFifoNeitherHoldsTheStartNorStaysInTheWay) {
  unlink(getLockFilePath().c_str());
  ASSERT_EQ(mkfifo(getLockFilePath().c_str(), 0600), 0);
  alarm(10);  // a start that waits on the FIFO ends the test here
  EXPECT_FALSE(isAlreadyRunning());
  alarm(0);
  createLockFile();
  EXPECT_EQ(readFile(getLockFilePath()), std::to_string(getpid()));
}

TEST(LockFile, CreateAndWriteFailuresAreLoggedApart) {
  dravik_test::setLogLevels("Trelm_LogLevel=1\n");
  const std::string l_tmp = getenv("TMP");
  setenv("TMP", (l_tmp + "/absent").c_str(), 1);
  createLockFile();
  setenv("TMP", l_tmp.c_str(), 1);
  // The file is made but cannot be put in place: a folder sits at the name.
  unlink(getLockFilePath().c_str());
  ASSERT_EQ(mkdir(getLockFilePath().c_str(), 0700), 0);
  createLockFile();
  rmdir(getLockFilePath().c_str());
  const std::string l_log = readFile(dravik_test::processDir() + "/Trelm.log");
  const size_t l_creating = l_log.find("=== ERROR error when creating the lock file. \n");
  const size_t l_writing = l_log.find("=== ERROR error when writting the lock file. \n");
  ASSERT_NE(l_creating, std::string::npos) << l_log;
  ASSERT_NE(l_writing, std::string::npos) << l_log;
  EXPECT_LT(l_creating, l_writing);
  EXPECT_FALSE(exists(getLockFilePath()));
}

TEST(ExecutableDir, IsThisProgramsFolderWithASlash) {
  std::string l_dir;
  ASSERT_TRUE(getExecutableDir(l_dir));
  ASSERT_FALSE(l_dir.empty());
  EXPECT_EQ(l_dir.back(), '/');
  EXPECT_TRUE(exists(l_dir + "trelm_service_lock_tests"));
}

}  // namespace
