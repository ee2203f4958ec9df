// The open marker keeps a second process from opening while this one holds a scanner.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BDS_Halcore.h"
#include "BDS_ManufacturingContainer.h"
#include "halcore_test_support.h"

extern char** environ;

namespace {
// Runs this program's OpenMarker.ChildOpen in a new process that shares our lock folder;
// returns the child's open result.
int openInAnotherProcess() {
  std::string l_filter = "--gtest_filter=OpenMarker.ChildOpen";
  std::string l_lockDir = std::string("DRAVIK_TEST_PARENT_LOCK_DIR=") + getenv("DRAVIK_LOCK_DIR");
  std::vector<std::string> l_environment = {l_lockDir, "DRAVIK_TEST_OPEN_MUTEX_WAIT_MS=300"};
  std::vector<char*> l_envp;
  for (char** l_entry = environ; *l_entry; l_entry++)
    if (strncmp(*l_entry, "GTEST_", 6) != 0) l_envp.push_back(*l_entry);
  for (std::string& l_entry : l_environment) l_envp.push_back(&l_entry[0]);
  l_envp.push_back(nullptr);
  char l_self[] = "/proc/self/exe";
  char* l_argv[] = {l_self, &l_filter[0], nullptr};
  pid_t l_child = 0;
  if (posix_spawn(&l_child, l_self, nullptr, nullptr, l_argv, l_envp.data()) != 0) return -1;
  int l_status = 0;
  waitpid(l_child, &l_status, 0);
  return WIFEXITED(l_status) ? WEXITSTATUS(l_status) : -1;
}

// Exit codes of the child.
const int g_i_childRefused = 10;
const int g_i_childOpened = 11;

TEST(OpenMarker, ChildOpen) {
  const char* l_parentLocks = getenv("DRAVIK_TEST_PARENT_LOCK_DIR");
  if (!l_parentLocks) GTEST_SKIP() << "runs only as the child of SecondProcessIsRefused";
  setenv("DRAVIK_LOCK_DIR", l_parentLocks, 1);
  fake_cablet::reset(halcore_test::smallScanner(SI_SLAP_TOOL));
  halcore_test::useShortWaits();
  setenv("DRAVIK_TEST_OPEN_MUTEX_WAIT_MS", getenv("DRAVIK_TEST_OPEN_MUTEX_WAIT_MS"), 1);
  int l_handle = -1;
  int l_result = BDS_OpenBiometricDevice(0, &l_handle, nullptr);
  if (l_result == RC_OK) BDS_CloseBiometricDevice(0);
  _exit(l_result == RC_DEVICE_ALREADY_OPEN ? g_i_childRefused
                                           : l_result == RC_OK ? g_i_childOpened : 1);
}

TEST(OpenMarker, SecondProcessIsRefused) {
  if (getenv("DRAVIK_TEST_PARENT_LOCK_DIR")) GTEST_SKIP();
  halcore_test::useShortWaits();
  fake_cablet::reset(halcore_test::smallScanner(SI_SLAP_TOOL));
  int l_handle = -1;
  ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, nullptr), RC_OK);
  EXPECT_EQ(openInAnotherProcess(), g_i_childRefused);
  ASSERT_EQ(BDS_CloseBiometricDevice(0), RC_OK);
  EXPECT_EQ(openInAnotherProcess(), g_i_childOpened);
}
}  // namespace
