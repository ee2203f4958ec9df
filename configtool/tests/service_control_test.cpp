// Service control through systemctl: the argument vectors, the state mapping and the
// administrator check.
#include "FakeSystemctl.h"
#include "SystemctlRunner.h"
#include "TrelmConfigManager.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

namespace {

uid_t rootUser() { return 0; }
uid_t plainUser() { return 1000; }

class ServiceControlTest : public testing::Test {
 protected:
  ServiceControlTest() : m_fake(dravik_test::processDir()), m_manager(nullptr) {}
  ~ServiceControlTest() override { TrelmConfigManager::setUserIdSource(nullptr); }

  FakeSystemctl m_fake;
  TrelmConfigManager m_manager;
};

TEST_F(ServiceControlTest, CommandsRunWithTheirExactArgumentVectors) {
  m_manager.startService();
  m_manager.stopService();
  m_manager.restartService();
  m_manager.isServiceRunning();
  EXPECT_EQ(m_fake.calls(true), (std::vector<std::string>{"[start][trelm.service]", "[stop][trelm.service]",
                                                           "[stop][trelm.service]", "[start][trelm.service]",
                                                           "[is-active][trelm.service]"}));
}

TEST_F(ServiceControlTest, UnitStatesMapToRunningOrNot) {
  struct Case {
    const char* m_state;
    bool m_running;
  };
  // Starting counts as running and stopping as stopped, like a start or stop still pending.
  const Case l_cases[] = {{"active\n", true},      {"activating\n", true}, {"reloading\n", true},
                          {"deactivating\n", false}, {"inactive\n", false}, {"failed\n", false},
                          {"unknown\n", false},     {"", false},            {"active-ish\n", false},
                          {"active", true}};
  for (const Case& l_case : l_cases) {
    m_fake.setState(l_case.m_state);
    EXPECT_EQ(m_manager.isServiceRunning(), l_case.m_running) << "state '" << l_case.m_state << "'";
  }
}

TEST_F(ServiceControlTest, QueryThatCannotRunCountsAsStopped) {
  const std::string l_dir = dravik_test::processDir();
  setenv("DRAVIK_SYSTEMCTL", (l_dir + "/no-such-program").c_str(), 1);
  EXPECT_FALSE(m_manager.isServiceRunning());
  EXPECT_LT(runSystemctl({"is-active"}, nullptr), 0);

  // Killed before it answers.
  writeTextFile(l_dir + "/killed", "#!/bin/sh\necho active\nkill -9 $$\n");
  chmod((l_dir + "/killed").c_str(), 0755);
  setenv("DRAVIK_SYSTEMCTL", (l_dir + "/killed").c_str(), 1);
  EXPECT_FALSE(m_manager.isServiceRunning());
}

TEST_F(ServiceControlTest, OutputIsBoundedAndDrained) {
  // Far more output than a pipe holds: the runner must keep reading or the child would block.
  const std::string l_script = dravik_test::processDir() + "/chatty";
  writeTextFile(l_script, "#!/bin/sh\nhead -c 2000000 /dev/zero | tr '\\0' a\nexit 7\n");
  chmod(l_script.c_str(), 0755);
  setenv("DRAVIK_SYSTEMCTL", l_script.c_str(), 1);
  std::string l_output;
  EXPECT_EQ(runSystemctl({"is-active", "trelm.service"}, &l_output), 7);
  EXPECT_EQ(l_output, std::string(g_u_maxSystemctlOutput, 'a'));
}

TEST_F(ServiceControlTest, ArgumentsReachTheProgramUninterpreted) {
  // No shell between: quotes, separators and expansions arrive as plain text.
  runSystemctl({"start", "a b;touch x", "$(id)", "'\""}, nullptr);
  EXPECT_EQ(m_fake.calls(), (std::vector<std::string>{"[start][a b;touch x][$(id)]['\"]"}));
}

TEST_F(ServiceControlTest, AdministratorIsTheRootUser) {
  TrelmConfigManager::setUserIdSource(plainUser);
  EXPECT_FALSE(m_manager.isUserAdministrator());
  TrelmConfigManager::setUserIdSource(rootUser);
  EXPECT_TRUE(m_manager.isUserAdministrator());
}

TEST_F(ServiceControlTest, ServiceLockFileIsLookedUpInTheTemporaryFolder) {
  const std::string l_lock = std::string(getenv("TMP")) + "/" + g_s_serviceLockFile;
  EXPECT_FALSE(m_manager.isServiceLockFilePresent());
  writeTextFile(l_lock, "123");
  EXPECT_TRUE(m_manager.isServiceLockFilePresent());
}

}  // namespace
