// The tool's single instance: what each lock file found at start means, and the program's own
// refusal to run twice.
#include "FakeSystemctl.h"
#include "InstanceLock.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

// A live process whose executable is named like the tool's, and one named otherwise.
class LiveProcess {
 public:
  LiveProcess(const std::string& i_dir, const std::string& i_name) : m_pid(-1) {
    const std::string l_exe = i_dir + "/" + i_name;
    std::filesystem::copy_file("/bin/sleep", l_exe,
                               std::filesystem::copy_options::overwrite_existing);
    chmod(l_exe.c_str(), 0755);
    m_pid = fork();
    if (m_pid == 0) {
      execl(l_exe.c_str(), i_name.c_str(), "30", static_cast<char*>(nullptr));
      _exit(127);
    }
    // The scan reads /proc/<pid>/exe: wait until the child runs its own image.
    const std::string l_link = "/proc/" + std::to_string(m_pid) + "/exe";
    for (int l_try = 0; l_try < 500; ++l_try) {
      std::error_code l_ec;
      if (std::filesystem::read_symlink(l_link, l_ec).filename() == i_name) break;
      usleep(2000);
    }
  }
  ~LiveProcess() {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  std::string pidText() const { return std::to_string(m_pid); }

 private:
  pid_t m_pid;
};

// A process id that belongs to no process: a child that has ended and been reaped.
std::string deadPidText() {
  const pid_t l_pid = fork();
  if (l_pid == 0) _exit(0);
  waitpid(l_pid, nullptr, 0);
  return std::to_string(l_pid);
}

class InstanceLockTest : public testing::Test {
 protected:
  InstanceLockTest()
      : m_dir(dravik_test::processDir()),
        m_lock(std::string(getenv("TMP")) + "/" + g_s_toolLockFile),
        m_tool(m_dir, g_s_toolImageName),
        m_other(m_dir, "sleeper") {}

  bool lockExists() const {
    struct stat l_stat;
    return lstat(m_lock.c_str(), &l_stat) == 0;
  }

  const std::string m_dir;
  const std::string m_lock;
  LiveProcess m_tool;
  LiveProcess m_other;
};

TEST_F(InstanceLockTest, LockFileIsInTheTemporaryFolder) {
  EXPECT_EQ(getLockFilePath(), m_lock);
  EXPECT_EQ(getTempDir(), std::string(getenv("TMP")) + "/");
}

TEST_F(InstanceLockTest, LockFileContents) {
  struct Case {
    const char* m_what;
    std::string m_text;
    bool m_running;
  };
  const Case l_cases[] = {
      {"a live instance", m_tool.pidText(), true},
      {"a dead process", deadPidText(), false},
      {"a live process of another program", m_other.pidText(), false},
      {"a live instance followed by a line end", m_tool.pidText() + "\n", false},
      {"a live instance after a blank", " " + m_tool.pidText(), false},
      {"this process, whose id an earlier instance had", std::to_string(getpid()), false},
      {"nothing", "", false},
      {"no number", "trelm", false},
      {"a live instance's id buried in a long text", std::string(100000, '0') + m_tool.pidText(),
       false},
  };
  for (const Case& l_case : l_cases) {
    writeTextFile(m_lock, l_case.m_text);
    EXPECT_EQ(isAlreadyRunning(), l_case.m_running) << l_case.m_what;
    // A live instance's file stays as it is; any other is stale and removed.
    if (l_case.m_running)
      EXPECT_EQ(readTextFile(m_lock), l_case.m_text) << l_case.m_what;
    else
      EXPECT_FALSE(lockExists()) << l_case.m_what;
  }
}

TEST_F(InstanceLockTest, NoLockFileMeansNoInstanceAndCreatesNothing) {
  EXPECT_FALSE(isAlreadyRunning());
  EXPECT_FALSE(lockExists());
}

TEST_F(InstanceLockTest, NewLockHoldsTheOwnIdWithoutLineEnd) {
  writeTextFile(m_lock, "999999999");
  createLockFile();
  EXPECT_EQ(readTextFile(m_lock), std::to_string(getpid()));
}

TEST_F(InstanceLockTest, PlantedLinkIsNeitherFollowedNorWrittenThrough) {
  // The link points at a file naming a live instance: read through, it would refuse to start.
  const std::string l_target = m_dir + "/victim";
  writeTextFile(l_target, m_tool.pidText());
  ASSERT_EQ(symlink(l_target.c_str(), m_lock.c_str()), 0);
  EXPECT_FALSE(isAlreadyRunning());
  createLockFile();
  struct stat l_stat;
  ASSERT_EQ(lstat(m_lock.c_str(), &l_stat), 0);
  EXPECT_TRUE(S_ISREG(l_stat.st_mode));
  EXPECT_EQ(readTextFile(m_lock), std::to_string(getpid()));
  EXPECT_EQ(readTextFile(l_target), m_tool.pidText());
}

TEST_F(InstanceLockTest, PlantedFifoNeitherHoldsTheStartNorStaysInTheWay) {
  ASSERT_EQ(mkfifo(m_lock.c_str(), 0600), 0);
  alarm(10);  // a start that waits on the FIFO ends the test here
  EXPECT_FALSE(isAlreadyRunning());
  alarm(0);
  createLockFile();
  EXPECT_EQ(readTextFile(m_lock), std::to_string(getpid()));
}

TEST_F(InstanceLockTest, CreateAndWriteFailuresArePrintedApart) {
  const std::string l_tmp = getenv("TMP");
  testing::internal::CaptureStdout();
  setenv("TMP", (l_tmp + "/absent").c_str(), 1);
  createLockFile();
  setenv("TMP", l_tmp.c_str(), 1);
  // The file is made but cannot be put in place: a folder sits at the name.
  unlink(getLockFilePath().c_str());
  ASSERT_EQ(mkdir(getLockFilePath().c_str(), 0700), 0);
  createLockFile();
  rmdir(getLockFilePath().c_str());
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "=== ERROR error when creating the lock file. \n"
            "=== Error error when writing the lock file. \n");
  EXPECT_FALSE(lockExists());
}

TEST_F(InstanceLockTest, ExecutableDirEndsWithSeparator) {
  std::string l_dir;
  ASSERT_TRUE(getExecutableDir(l_dir));
  EXPECT_EQ(l_dir, std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/");
}

// Runs the tool and returns its exit code with its standard output.
int runTool(std::string& o_output) {
  int l_pipe[2];
  if (pipe(l_pipe) != 0) return -1;
  const pid_t l_pid = fork();
  if (l_pid == 0) {
    dup2(l_pipe[1], STDOUT_FILENO);
    close(l_pipe[0]);
    unsetenv("DISPLAY");  // a tool that gets past its lock ends at GTK's start
    execl(TRELM_CONFIG_PROGRAM, "trelm_config", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(l_pipe[1]);
  char l_buffer[4096];
  for (ssize_t l_read; (l_read = read(l_pipe[0], l_buffer, sizeof l_buffer)) > 0;)
    o_output.append(l_buffer, l_read);
  close(l_pipe[0]);
  int l_status = 0;
  waitpid(l_pid, &l_status, 0);
  return WIFEXITED(l_status) ? WEXITSTATUS(l_status) : -1;
}

TEST_F(InstanceLockTest, ProgramRefusesASecondInstance) {
  writeTextFile(m_lock, m_tool.pidText());
  std::string l_output;
  EXPECT_EQ(runTool(l_output), 0);
  EXPECT_EQ(l_output, "Already running...\n");
  EXPECT_EQ(readTextFile(m_lock), m_tool.pidText());
}

TEST_F(InstanceLockTest, ProgramReplacesAStaleLock) {
  writeTextFile(m_lock, deadPidText());
  std::string l_output;
  runTool(l_output);
  const std::string l_written = readTextFile(m_lock);
  EXPECT_NE(l_written, "");
  EXPECT_NE(l_output.find("New Trelm-config, PID = " + l_written + " \n"), std::string::npos)
      << l_output;
}

}  // namespace
