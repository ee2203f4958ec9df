// The open marker keeps a second process from opening while this one holds a scanner.
#include <gtest/gtest.h>

#include <unistd.h>

#include "BDS_Halcore.h"
#include "BDS_ManufacturingContainer.h"
#include "halcore_test_support.h"
#include "test_env.h"

namespace {
// Runs this program's OpenMarker.ChildOpen in a new process that shares our lock folder;
// returns the child's open result.
int openInAnotherProcess() {
  return dravik_test::runCaseInChild(
      "OpenMarker.ChildOpen",
      {std::string("DRAVIK_TEST_PARENT_LOCK_DIR=") + getenv("DRAVIK_LOCK_DIR"),
       "DRAVIK_TEST_OPEN_MUTEX_WAIT_MS=300"});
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
  halcore_test::setSdkWait("DRAVIK_TEST_OPEN_MUTEX_WAIT_MS",
                           getenv("DRAVIK_TEST_OPEN_MUTEX_WAIT_MS"));
  int l_handle = -1;
  int l_result = BDS_OpenBiometricDevice(0, &l_handle, nullptr);
  if (l_result == RC_OK) BDS_CloseBiometricDevice(0);
  _exit(l_result == RC_DEVICE_ALREADY_OPEN ? g_i_childRefused
        : l_result == RC_OK                ? g_i_childOpened
                                           : 1);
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
