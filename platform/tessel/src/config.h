// Tessel's configuration: log levels under their keys and the numbered switches.
#pragma once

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

// Read when the library loads; the result stays valid for the life of the process.
const Config& config();
// Reads the file again (test hook, exported as tesselReloadConfig).
void reloadConfig();

// Level configured under i_levelKey ("SDK_LogLevel=" or "SDK_LogLevel"), else the default.
int levelFor(const Config& i_config, const char* i_levelKey);

}  // namespace tessel
