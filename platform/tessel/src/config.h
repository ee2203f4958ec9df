// Tessel's configuration: log levels under their keys and the numbered switches.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tessel {

constexpr int g_i_defaultLevel = 0;  // unconfigured keys log level 0 only
constexpr int g_i_paramCount = 64;

struct Config {
  std::vector<std::pair<std::string, int>> m_levels;  // key without its '='
  unsigned char m_params[g_i_paramCount] = {};
  bool m_paramSet[g_i_paramCount] = {};
};

// The configuration in file i_path: every line it ignores is noted in "Tessel.log"; a missing
// or unreadable file gives the defaults.
std::unique_ptr<Config> readConfig(const std::string& i_path);
// Read when the library loads; the result stays valid for the life of the process.
const Config& config();
// Reads the file again (test hook, exported as tesselReloadConfig).
void reloadConfig();

// Level configured under i_levelKey ("SDK_LogLevel=" or "SDK_LogLevel"), else the default.
int levelFor(const Config& i_config, const char* i_levelKey);

}  // namespace tessel
