// The /proc scan and the executable folder.
#include "BDS_OSExecutable.h"
#include "BDS_OSProcess.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// Keeps each name under its process id; returning 0 lets the scan go on.
int collect(void* io_map, int i_pid, const char* i_name) {
  (*static_cast<std::map<int, std::string>*>(io_map))[i_pid] = i_name;
  return 0;
}

TEST(ProcessScan, FindsThisProcessAndAChildByExecutableName) {
  int l_pipe[2];
  ASSERT_EQ(pipe(l_pipe), 0);
  const pid_t l_child = fork();
  if (l_child == 0) {
    char l_byte;
    close(l_pipe[1]);
    // The read returns 0 once the last write end is closed, which is why the child closes its own
    // copy first. _exit leaves without running the exit handlers inherited from the parent.
    _exit(read(l_pipe[0], &l_byte, 1) < 0 ? 1 : 0);  // lives until the parent closes the pipe
  }
  close(l_pipe[0]);
  std::map<int, std::string> l_processes;
  EXPECT_EQ(BDS_OS_ForEachProcess(collect, &l_processes), 0);
  // Comes after the scan, so that the child is still there to be found, and before waitpid, which
  // would otherwise wait for a child that is itself waiting.
  close(l_pipe[1]);
  waitpid(l_child, nullptr, 0);
  EXPECT_EQ(l_processes[getpid()], "os_tests");
  EXPECT_EQ(l_processes[l_child], "os_tests");
  EXPECT_TRUE(l_processes.count(1)) << "init is listed too";
}

TEST(ProcessScan, FindsProcessesByPartOfTheirName) {
  // Test processes run in parallel: room for all of them.
  std::vector<int> l_pids(4096);
  const int l_max = static_cast<int>(l_pids.size());
  const int l_found = BDS_OS_FindProcesses("os_test", l_pids.data(), l_max);
  ASSERT_GE(l_found, 1);
  ASSERT_LE(l_found, l_max);
  // Only the first l_found entries were filled in, so the search ends there.
  EXPECT_NE(std::find(l_pids.begin(), l_pids.begin() + l_found, getpid()),
            l_pids.begin() + l_found);
  EXPECT_EQ(BDS_OS_FindProcesses("OS_TESTS", l_pids.data(), l_max), 0) << "case-sensitive";
  int l_one = 0;
  // Other test processes may match as well, so with room for one id only a lower bound can be
  // checked.
  EXPECT_GE(BDS_OS_FindProcesses("os_test", &l_one, 1), 1);
  EXPECT_NE(l_one, 0) << "one id written";
  EXPECT_GE(BDS_OS_FindProcesses("os_tests", nullptr, 0), 1) << "count only";  // others may run
  EXPECT_EQ(BDS_OS_FindProcesses(nullptr, l_pids.data(), l_max), -1);
}

// The visitor returns nonzero on its second call. Exactly two visits show that the scan ended
// there, and the result is still 0: stopping early is no error, unlike a null visitor.
TEST(ProcessScan, TheVisitorCanStopTheScan) {
  int l_visits = 0;
  EXPECT_EQ(BDS_OS_ForEachProcess(
                [](void* io_visits, int, const char*) {
                  return ++*static_cast<int*>(io_visits) >= 2 ? 1 : 0;
                },
                &l_visits),
            0);
  EXPECT_EQ(l_visits, 2);
  EXPECT_EQ(BDS_OS_ForEachProcess(nullptr, nullptr), -1);
}

TEST(ExecutableFolder, IsTheFolderOfThisProgram) {
  char l_folder[4096];
  ASSERT_EQ(BDS_OS_GetExecutableFolder(l_folder, sizeof l_folder), 0);
  EXPECT_TRUE(std::filesystem::exists(std::string(l_folder) + "/os_tests"));
  EXPECT_EQ(l_folder[0], '/');
  // Two bytes hold just "/" and the terminator, so a longer folder does not fit.
  EXPECT_EQ(BDS_OS_GetExecutableFolder(l_folder, 2), -2);
}

}  // namespace
