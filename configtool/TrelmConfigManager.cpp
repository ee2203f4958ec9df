/*
 * Controls the service's systemd unit through systemctl and answers whether it runs and whether
 * the user is root. queryService, startService and stopService launch a run in the caller's
 * SystemctlProcess; isServiceRunning may be asked about a query once its finished() has returned
 * true.
 */
#include "TrelmConfigManager.h"

#include "InstanceLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

uid_t (*g_p_userIdSource)() = geteuid;

}  // namespace

bool isRunningState(const std::string& i_state) {
  // "active\n" is cut to "active"; without a line end, find gives npos and the whole text is kept.
  // Whole words are compared, so "inactive" and "deactivating" do not match.
  const std::string l_state = i_state.substr(0, i_state.find('\n'));
  // A unit that is stopping counts as stopped, one that is starting as running.
  return l_state == "active" || l_state == "activating" || l_state == "reloading";
}

TrelmConfigManager::TrelmConfigManager(const char* i_fileName) : ConfigManager(i_fileName) {}

TrelmConfigManager::~TrelmConfigManager() {}

void TrelmConfigManager::setUserIdSource(uid_t (*i_source)()) {
  g_p_userIdSource = i_source ? i_source : geteuid;
}

void TrelmConfigManager::queryService(SystemctlProcess& o_query) {
  o_query.start({"is-active", g_s_serviceUnit});
}

bool TrelmConfigManager::isServiceRunning(const SystemctlProcess& i_query) {
  const int l_rc = i_query.result();
  if (l_rc < 0) {
    printf("systemctl could not be started (%d)\n", -l_rc);
    return false;
  }
  // is-active exits nonzero for every state but active; only a killed query is a failure.
  if (l_rc > 255) {
    // A run killed by signal 9 has the result 256 + 9 = 265.
    printf("systemctl is-active failed (%d)\n", l_rc);
    return false;
  }
  return isRunningState(i_query.output());
}

bool TrelmConfigManager::isUserAdministrator() { return g_p_userIdSource() == 0; }

bool TrelmConfigManager::isServiceLockFilePresent() {
  const std::string l_path = getTempDir() + g_s_serviceLockFile;
  // O_NOFOLLOW makes a link at this name count as absent; O_NONBLOCK keeps a FIFO there from
  // blocking the window.
  const int l_fd = open(l_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (l_fd < 0) return false;
  close(l_fd);
  return true;
}

void TrelmConfigManager::startService(SystemctlProcess& o_command) {
  o_command.start({"--no-block", "start", g_s_serviceUnit});
}

void TrelmConfigManager::stopService(SystemctlProcess& o_command) {
  o_command.start({"--no-block", "stop", g_s_serviceUnit});
}
