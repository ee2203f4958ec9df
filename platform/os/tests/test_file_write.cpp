// Whole-file writes through a temporary name.
#include "BDS_OSFile.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The target name starts out as a link to another file. The rename must replace the link itself,
// so the victim keeps its text and the new file gets the mode asked for.
TEST(WriteFileWhole, ReplacesTheFileAndAPlantedLinkWithoutFollowingIt) {
  const fs::path l_dir = fs::path(dravik_test::processDir()) / "whole";
  fs::create_directories(l_dir);
  const fs::path l_victim = l_dir / "victim";
  std::ofstream(l_victim) << "keep";
  fs::create_symlink(l_victim, l_dir / "temp.file");
  std::string l_data(100000, '\0');
  for (size_t l_i = 0; l_i < l_data.size(); ++l_i) l_data[l_i] = static_cast<char>(l_i * 13);

  ASSERT_EQ(
      BDS_OS_WriteFileWhole((l_dir / "temp.file").c_str(), l_data.data(), l_data.size(), 0640), 0);
  EXPECT_FALSE(fs::is_symlink(l_dir / "temp.file"));
  EXPECT_EQ(dravik_test::readFile(l_dir / "temp.file"), l_data);
  EXPECT_EQ(dravik_test::readFile(l_victim), "keep");
  struct stat l_st;
  ASSERT_EQ(stat((l_dir / "temp.file").c_str(), &l_st), 0);
  EXPECT_EQ(l_st.st_mode & 0777, 0640u);

  ASSERT_EQ(BDS_OS_WriteFileWhole((l_dir / "temp.file").c_str(), "", 0, 0600), 0);
  EXPECT_EQ(dravik_test::readFile(l_dir / "temp.file"), "");
  // The two entries are the victim and temp.file.
  EXPECT_EQ(std::distance(fs::directory_iterator(l_dir), fs::directory_iterator()), 2)
      << "no temporary file stays behind";
}

// The result tells how far the write came: a rename onto a folder fails after the temporary file
// exists (-2), while a missing parent folder or bad arguments fail before one is made (-1).
TEST(WriteFileWhole, FailuresLeaveNothingBehind) {
  const fs::path l_dir = fs::path(dravik_test::processDir()) / "fail";
  fs::create_directories(l_dir / "target.slp");  // a folder in the way: rename fails
  EXPECT_EQ(BDS_OS_WriteFileWhole((l_dir / "target.slp").c_str(), "x", 1, 0644), -2);
  EXPECT_EQ(BDS_OS_WriteFileWhole((l_dir / "absent" / "f").c_str(), "x", 1, 0644), -1);
  EXPECT_EQ(BDS_OS_WriteFileWhole(nullptr, "x", 1, 0644), -1);
  EXPECT_EQ(BDS_OS_WriteFileWhole((l_dir / "f").c_str(), nullptr, 1, 0644), -1);
  // Only the folder target.slp is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(l_dir), fs::directory_iterator()), 1);
}

TEST(WriteFileWhole, AFileCreatedButNotWrittenWholeIsTheSecondFailure) {
  const fs::path l_dir = fs::path(dravik_test::processDir()) / "short";
  fs::create_directories(l_dir);
  // No byte may be written: the file is made, its write fails.
  signal(SIGXFSZ, SIG_IGN);
  rlimit l_old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &l_old), 0);
  rlimit l_none = l_old;
  // Just the soft limit is lowered, so the process may raise it again afterwards. With SIGXFSZ
  // ignored, write returns EFBIG instead of the signal ending the process.
  l_none.rlim_cur = 0;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &l_none), 0);
  const int l_result = BDS_OS_WriteFileWhole((l_dir / "f").c_str(), "12345", 5, 0644);
  // Saved at once, since the calls that follow may change errno.
  const int l_error = errno;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &l_old), 0);
  EXPECT_EQ(l_result, -2);
  EXPECT_EQ(l_error, EFBIG);
  EXPECT_TRUE(fs::is_empty(l_dir));
}

}  // namespace
