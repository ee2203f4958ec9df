// What sits at a lock file's name when it is not a small regular file: nothing of it is waited
// on or followed.
#include "BDS_OSInstanceLock.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(InstanceLock, WhatIsNoLockFileNeverHoldsTheCheck) {
  struct Case {
    const char* m_name;
    std::function<void(const std::string&)> m_plant;
    bool m_removed;
  };
  const std::string l_target = dravik_test::processDir() + "/target";
  std::ofstream(l_target) << getpid();
  const Case l_cases[] = {
      // Opened for reading without O_NONBLOCK, a FIFO would wait for a writer for good.
      {"fifo", [](const std::string& i_path) { ASSERT_EQ(mkfifo(i_path.c_str(), 0600), 0); }, true},
      {"folder", [](const std::string& i_path) { fs::create_directory(i_path); }, false},
      {"link", [&](const std::string& i_path) { fs::create_symlink(l_target, i_path); }, false},
      {"long file",
       [](const std::string& i_path) { std::ofstream(i_path) << std::string(33, '1'); }, true},
  };
  for (const Case& l_case : l_cases) {
    SCOPED_TRACE(l_case.m_name);
    const std::string l_path = dravik_test::processDir() + "/" + l_case.m_name + ".lock";
    l_case.m_plant(l_path);
    alarm(10);  // a check that blocks ends the test here
    EXPECT_EQ(BDS_OS_CheckInstanceLock(l_path.c_str(), "os_tests"), BDS_OS_LOCK_NONE);
    alarm(0);
    struct stat l_stat;
    EXPECT_EQ(lstat(l_path.c_str(), &l_stat) != 0, l_case.m_removed);
  }
  EXPECT_EQ(BDS_OS_CheckInstanceLock(nullptr, "os_tests"), BDS_OS_LOCK_NONE);
}

}  // namespace
