// Service control through systemctl: the argument vectors, the state mapping and the
// administrator check.
#include "FakeSystemctl.h"
#include "TrelmConfigManager.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

namespace {

uid_t rootUser() { return 0; }
uid_t plainUser() { return 1000; }

// Watches a run to its end (at most 10 s); whether it finished.
bool finish(SystemctlProcess& io_process) {
  return dravik_test::eventually([&] { return io_process.finished(); }, 10000);
}

class ServiceControlTest : public testing::Test {
 protected:
  ServiceControlTest() : m_fake(dravik_test::processDir()), m_manager(nullptr) {}
  ~ServiceControlTest() override { TrelmConfigManager::setUserIdSource(nullptr); }

  // A query of the unit's state, watched to its end.
  bool queryRunning() {
    SystemctlProcess l_query;
    m_manager.queryService(l_query);
    EXPECT_TRUE(finish(l_query));
    return m_manager.isServiceRunning(l_query);
  }

  FakeSystemctl m_fake;
  TrelmConfigManager m_manager;
};

TEST_F(ServiceControlTest, CommandsRunWithTheirExactArgumentVectorsAndDoNotWaitForTheJob) {
  SystemctlProcess l_command;
  m_manager.startService(l_command);
  ASSERT_TRUE(finish(l_command));
  m_manager.stopService(l_command);
  ASSERT_TRUE(finish(l_command));
  queryRunning();
  EXPECT_EQ(m_fake.calls(true), (std::vector<std::string>{"[--no-block][start][trelm.service]",
                                                          "[--no-block][stop][trelm.service]",
                                                          "[is-active][trelm.service]"}));
}

TEST_F(ServiceControlTest, ARunIsWatchedWithoutWaitingForIt) {
  m_fake.setDelay(2);
  SystemctlProcess l_command;
  m_manager.stopService(l_command);
  // The call returns while systemctl still works.
  EXPECT_FALSE(l_command.finished());
  EXPECT_TRUE(m_fake.calls().empty());
  ASSERT_TRUE(finish(l_command));
  EXPECT_EQ(l_command.result(), 0);
  EXPECT_EQ(m_fake.calls(), (std::vector<std::string>{"[--no-block][stop][trelm.service]"}));
}

TEST_F(ServiceControlTest, UnitStatesMapToRunningOrNot) {
  struct Case {
    const char* m_state;
    bool m_running;
  };
  // Starting counts as running and stopping as stopped, like a start or stop still pending.
  const Case l_cases[] = {{"active\n", true},      {"activating\n", true},
                          {"reloading\n", true},   {"deactivating\n", false},
                          {"inactive\n", false},   {"failed\n", false},
                          {"unknown\n", false},    {"", false},
                          {"active-ish\n", false}, {"active", true}};
  for (const Case& l_case : l_cases) {
    m_fake.setState(l_case.m_state);
    EXPECT_EQ(queryRunning(), l_case.m_running) << "state '" << l_case.m_state << "'";
  }
}

TEST_F(ServiceControlTest, QueryThatCannotRunCountsAsStopped) {
  const std::string l_dir = dravik_test::processDir();
  setenv("DRAVIK_SYSTEMCTL", (l_dir + "/no-such-program").c_str(), 1);
  EXPECT_FALSE(queryRunning());
  SystemctlProcess l_process;
  EXPECT_FALSE(l_process.start({"is-active"}));
  EXPECT_TRUE(l_process.finished());
  EXPECT_LT(l_process.result(), 0);

  // Killed before it answers.
  writeTextFile(l_dir + "/killed", "#!/bin/sh\necho active\nkill -9 $$\n");
  chmod((l_dir + "/killed").c_str(), 0755);
  setenv("DRAVIK_SYSTEMCTL", (l_dir + "/killed").c_str(), 1);
  EXPECT_FALSE(queryRunning());
}

TEST_F(ServiceControlTest, OutputIsBoundedAndDrained) {
  // Far more output than a pipe holds: the watch must keep reading or the child would block.
  const std::string l_script = dravik_test::processDir() + "/chatty";
  writeTextFile(l_script, "#!/bin/sh\nhead -c 2000000 /dev/zero | tr '\\0' a\nexit 7\n");
  chmod(l_script.c_str(), 0755);
  setenv("DRAVIK_SYSTEMCTL", l_script.c_str(), 1);
  SystemctlProcess l_process;
  ASSERT_TRUE(l_process.start({"is-active", "trelm.service"}));
  ASSERT_TRUE(finish(l_process));
  EXPECT_EQ(l_process.result(), 7);
  EXPECT_EQ(l_process.output(), std::string(g_u_maxSystemctlOutput, 'a'));
}

TEST_F(ServiceControlTest, ArgumentsReachTheProgramUninterpreted) {
  // No shell between: quotes, separators and expansions arrive as plain text.
  SystemctlProcess l_process;
  ASSERT_TRUE(l_process.start({"start", "a b;touch x", "$(id)", "'\""}));
  ASSERT_TRUE(finish(l_process));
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
