// The configuration file joined to the control of the systemd unit that runs TrelmService.
#pragma once

#include "ConfigManager.h"

#include <string>
#include <sys/types.h>

class TrelmConfigManager : public ConfigManager {
 public:
  explicit TrelmConfigManager(const char* i_fileName);
  ~TrelmConfigManager() override;

  // Whether the unit is active, activating or reloading; a stopping, stopped or failed unit,
  // and a query that cannot be made, count as not running.
  bool isServiceRunning();
  // Whether the effective user is root.
  bool isUserAdministrator();
  // Whether the service's lock file in the temporary folder can be opened for reading.
  bool isServiceLockFilePresent();
  // Run systemctl and wait for it; the status poll shows what became of the unit.
  void startService();
  void stopService();
  // Stop, then start at once.
  void restartService();

  // Tests replace the source of the effective user id; null restores geteuid.
  static void setUserIdSource(uid_t (*i_source)());
};

constexpr const char* g_s_serviceUnit = "trelm.service";
constexpr const char* g_s_serviceLockFile = ".dravik-trelm_drvk.lock";

// Maps the first line systemctl is-active prints to running or not.
bool isRunningState(const std::string& i_state);
