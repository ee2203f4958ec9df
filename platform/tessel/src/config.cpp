/*
 * Turns the configuration file into a Config that is not changed once published, and hands it out
 * through one atomic pointer, so readers take no lock. The first config() call loads it exactly
 * once; a reload builds a whole new Config and swaps the pointer. During a load the ini parser
 * passes its entries to onEntry, which sorts them into log levels and numbered switches. Each load
 * also brings g_LevelDbg to the highest level found.
 */
#include "config.h"

#include "BDS_OSIni.h"
#include "log_writer.h"
#include "tessel.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>

TESSEL_API int g_LevelDbg = tessel::g_i_defaultLevel;

namespace tessel {

namespace {

constexpr int g_i_maxLevel = 1000;
constexpr size_t g_sz_maxKeys = 64;
const char g_s_levelSuffix[] = "_LogLevel";

std::atomic<const Config*> g_p_config{nullptr};
std::once_flag g_once;
std::mutex g_reloadLock;
// Every configuration ever read stays reachable: a reader may still hold an older one.
// A function-local static, as the load-time read may come before this file's initialisers.
std::vector<std::unique_ptr<Config>>& kept() {
  static auto* const g_p_kept = new std::vector<std::unique_ptr<Config>>();
  return *g_p_kept;
}

// A non-empty environment variable wins, then a file in the working directory, then the
// system-wide one. The choice is made anew at each load, so a reload can read a different file.
std::string configPath() {
  const char* l_env = getenv("TESSEL_CONFIG");
  if (l_env && *l_env) return l_env;
  if (access("tessel.ini", F_OK) == 0) return "tessel.ini";
  return "/etc/dravik/tessel.ini";
}

// The text must be longer than the suffix: "SDK_LogLevel" matches, a bare "_LogLevel" does not.
bool endsWithNoCase(const std::string& i_text, const char* i_suffix) {
  const size_t l_len = strlen(i_suffix);
  return i_text.size() > l_len && strcasecmp(i_text.c_str() + i_text.size() - l_len, i_suffix) == 0;
}

// "Param<n>" with n in 0..63; -1 for any other key.
int paramNumber(const char* i_key) {
  if (strncasecmp(i_key, "Param", 5) != 0) return -1;
  long l_number = -1;
  // The digit test refuses a sign or blank after the prefix, such as "Param+5", whatever the
  // parser accepts. "Param63" gives 63, while "Param64" fails the range test.
  if (BDS_OS_ParseLong(i_key + 5, &l_number) != 0 || i_key[5] < '0' || i_key[5] > '9') return -1;
  return l_number >= 0 && l_number < g_i_paramCount ? static_cast<int>(l_number) : -1;
}

struct Loading {
  Config* m_config;
  const std::string* m_path;
};

void onBadLine(void* io_context, int i_line, const char* i_reason) {
  tesselNote("%s:%d: ignored (%s)", static_cast<Loading*>(io_context)->m_path->c_str(), i_line,
             i_reason);
}

void onEntry(void* io_context, const char*, const char* i_key, const char* i_value) {
  Loading* l_loading = static_cast<Loading*>(io_context);
  Config& l_config = *l_loading->m_config;
  const std::string l_key = i_key;
  long l_value = 0;
  const bool l_number = BDS_OS_ParseLong(i_value, &l_value) == 0;
  if (endsWithNoCase(l_key, g_s_levelSuffix)) {
    // -1 lies below the default 0, so it silences even the level 0 lines of its key.
    if (!l_number || l_value < -1 || l_value > g_i_maxLevel) {
      tesselNote("%s: %s: level \"%.64s\" ignored", l_loading->m_path->c_str(), i_key, i_value);
      return;
    }
    // A repeated key, compared without case, overwrites its earlier level, so the last line wins.
    // This runs before the limit check, so a known key can still change when the table is full.
    for (auto& l_entry : l_config.m_levels) {
      if (strcasecmp(l_entry.first.c_str(), i_key) == 0) {
        l_entry.second = static_cast<int>(l_value);
        return;
      }
    }
    if (l_config.m_levels.size() >= g_sz_maxKeys) {
      tesselNote("%s: %s: too many level keys, ignored", l_loading->m_path->c_str(), i_key);
      return;
    }
    l_config.m_levels.emplace_back(l_key, static_cast<int>(l_value));
    return;
  }
  const int l_param = paramNumber(i_key);
  if (l_param < 0 || !l_number || l_value < 0 || l_value > 255) {
    tesselNote("%s: \"%.64s=%.64s\" ignored", l_loading->m_path->c_str(), i_key, i_value);
    return;
  }
  l_config.m_params[l_param] = static_cast<unsigned char>(l_value);
  // Tells a configured 0 apart from a switch that is absent.
  l_config.m_paramSet[l_param] = true;
}

}  // namespace

std::unique_ptr<Config> readConfig(const std::string& i_path) {
  auto l_config = std::make_unique<Config>();
  Loading l_loading{l_config.get(), &i_path};
  const int l_result = BDS_OS_ParseIniFile(i_path.c_str(), onEntry, onBadLine, &l_loading);
  if (l_result == BDS_OS_INI_UNREADABLE)
    tesselNote("%s: unreadable, defaults used", i_path.c_str());
  return l_config;
}

namespace {

// Runs with g_reloadLock held, which guards kept() and the write to g_LevelDbg. The maximum starts
// at the default, so levels -1 and 5 give 5, and -1 alone gives 0.
const Config* load() {
  std::unique_ptr<Config> l_config = readConfig(configPath());
  int l_max = g_i_defaultLevel;
  for (const auto& l_entry : l_config->m_levels) {
    if (l_entry.second > l_max) l_max = l_entry.second;
  }
  // Written only on change: callers read g_LevelDbg without a lock.
  if (g_LevelDbg != l_max) g_LevelDbg = l_max;
  // Taken before the move empties l_config; the Config itself stays at the same address when the
  // vector grows.
  const Config* l_result_config = l_config.get();
  kept().push_back(std::move(l_config));
  return l_result_config;
}

}  // namespace

const Config& config() {
  std::call_once(g_once, [] {
    std::lock_guard<std::mutex> l_guard(g_reloadLock);
    g_p_config.store(load(), std::memory_order_release);
  });
  return *g_p_config.load(std::memory_order_acquire);
}

// Read when the library loads: callers test g_LevelDbg before they call printLog, so it must
// hold the configured level before the first call, and before any thread can read it.
__attribute__((constructor)) void loadAtStart() { config(); }

void reloadConfig() {
  // Finishes the first load before the lock is taken: config() may lock g_reloadLock itself, and a
  // std::mutex must not be locked twice by one thread.
  config();
  std::lock_guard<std::mutex> l_guard(g_reloadLock);
  g_p_config.store(load(), std::memory_order_release);
}

// Drops one trailing '=', so "SDK_LogLevel=" is compared by its first 12 characters. Equal lengths
// are required, so a key that is merely a prefix of another does not match.
int levelFor(const Config& i_config, const char* i_levelKey) {
  if (!i_levelKey) return g_i_defaultLevel;
  size_t l_len = strlen(i_levelKey);
  if (l_len > 0 && i_levelKey[l_len - 1] == '=') --l_len;
  for (const auto& l_entry : i_config.m_levels) {
    if (l_entry.first.size() == l_len &&
        strncasecmp(l_entry.first.c_str(), i_levelKey, l_len) == 0) {
      return l_entry.second;
    }
  }
  return g_i_defaultLevel;
}

}  // namespace tessel

// The range test comes before either array is read, so a number outside 0..63 reports as not
// configured. "Param3=0" returns 1 with value 0; without that line the result is 0 with value 0.
extern "C" TESSEL_API int getParamValue(int i_number, unsigned char* o_value) {
  if (!o_value) return 0;
  const tessel::Config& l_config = tessel::config();
  const bool l_set = i_number >= 0 && i_number < tessel::g_i_paramCount &&
                     l_config.m_paramSet[i_number];
  *o_value = l_set ? l_config.m_params[i_number] : 0;
  return l_set ? 1 : 0;
}

extern "C" TESSEL_API void tesselReloadConfig(void) { tessel::reloadConfig(); }
