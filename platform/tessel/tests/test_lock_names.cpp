// Mutex names become file names inside the lock folder, whatever they hold.
#include "tessel.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

std::set<std::string> filesBelow(const fs::path& i_root) {
  std::set<std::string> l_files;
  // The walk is recursive so that a name which made a subfolder shows up too. Paths come back
  // relative to i_root, for example "locks/Dravik_ILV_Mutex.lock".
  for (const auto& l_entry : fs::recursive_directory_iterator(i_root)) {
    l_files.insert(fs::relative(l_entry.path(), i_root).string());
  }
  return l_files;
}

TEST(LockNames, EveryNameStaysAFileOfTheLockFolder) {
  const fs::path l_root = dravik_test::processDir();
  const fs::path l_locks = l_root / "locks";
  // The folder may already contain files, so the test compares against this snapshot and looks at
  // new entries alone.
  const std::set<std::string> l_before = filesBelow(l_root);
  // 300 characters are more than the 255 checked below, so the name has to be shortened. The
  // second name differs in its last character alone: plain cutting would give both the same file.
  const std::string l_long(300, 'n');
  const std::string l_longer = l_long + "x";
  const char* const l_names[] = {
      "Dravik_ILV_Mutex",
      "Local\\StopDVCapture",
      "../../escape",
      "..",
      ".",
      "a/b",
      "a_b",
      "a\\b",
      "/etc/passwd",
      "tab\there",
      l_long.c_str(),
      l_longer.c_str(),
  };
  std::vector<HANDLE> l_handles;
  for (const char* l_name : l_names) {
    HANDLE l_mutex = CreateMutexWin(1, l_name);
    ASSERT_NE(l_mutex, nullptr) << l_name;
    l_handles.push_back(l_mutex);
  }
  std::set<std::string> l_new;
  for (const std::string& l_file : filesBelow(l_root)) {
    if (!l_before.count(l_file)) l_new.insert(l_file);
  }
  // One lock file per distinct name ("a/b", "a_b" and "a\b" too), each directly in the folder.
  EXPECT_EQ(l_new.size(), std::size(l_names));
  for (const std::string& l_file : l_new) {
    const fs::path l_path = l_root / l_file;
    EXPECT_EQ(l_path.parent_path(), l_locks) << l_file;
    EXPECT_LE(l_path.filename().string().size(), 255u) << l_file;
    EXPECT_TRUE(fs::is_regular_file(l_path)) << l_file;
    // An ordinary create under a umask of 022 would leave 0644, and other users could then not
    // open the file for writing.
    EXPECT_EQ(fs::status(l_path).permissions() & fs::perms::all, fs::perms(0666))
        << "shared by all users";
  }
  EXPECT_TRUE(l_new.count("locks/Dravik_ILV_Mutex.lock"));
  for (HANDLE l_mutex : l_handles) {
    // Each mutex was created owned. If two names had met in one object, its second release would
    // return 0.
    EXPECT_EQ(ReleaseMutex(l_mutex), 1);
    CloseHandle(l_mutex);
  }
}

TEST(LockNames, ASymlinkInPlaceOfALockFileIsNotFollowed) {
  const fs::path l_locks = fs::path(dravik_test::processDir()) / "locks";
  const fs::path l_target = fs::path(dravik_test::processDir()) / "victim";
  // The target does not exist, so an open that followed the link and created the file would leave
  // "victim" behind.
  fs::create_symlink(l_target, l_locks / "Planted.lock");
  EXPECT_EQ(CreateMutexWin(0, "Planted"), nullptr);
  EXPECT_FALSE(fs::exists(l_target));
}

}  // namespace
