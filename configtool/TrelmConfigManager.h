// The configuration file joined to the control of the systemd unit that runs TrelmService.
// The service operations start systemctl and return at once: the caller watches the run to its
// end (SystemctlProcess::finished), so that nothing waits for systemctl or for the unit.
#pragma once

#include "ConfigManager.h"
#include "SystemctlRunner.h"

#include <string>
#include <sys/types.h>

class TrelmConfigManager : public ConfigManager {
 public:
  explicit TrelmConfigManager(const char* i_fileName);
  ~TrelmConfigManager() override;

  // Starts the query of the unit's state into o_query.
  void queryService(SystemctlProcess& o_query);
  // Whether a finished query found the unit active, activating or reloading; a stopping,
  // stopped or failed unit, and a query that could not be made, count as not running.
  bool isServiceRunning(const SystemctlProcess& i_query);
  // Whether the effective user is root.
  bool isUserAdministrator();
  // Whether the service's lock file in the temporary folder can be opened for reading.
  bool isServiceLockFilePresent();
  // Start and stop of the unit, without waiting for the job (systemctl --no-block); the status
  // poll shows what became of the unit. A restart is the stop, then, once that command has
  // finished, the start.
  void startService(SystemctlProcess& o_command);
  void stopService(SystemctlProcess& o_command);

  // Tests replace the source of the effective user id; null restores geteuid.
  static void setUserIdSource(uid_t (*i_source)());
};

constexpr const char* g_s_serviceUnit = "trelm.service";
constexpr const char* g_s_serviceLockFile = ".dravik-trelm_drvk.lock";

// Maps the first line systemctl is-active prints to running or not.
bool isRunningState(const std::string& i_state);
