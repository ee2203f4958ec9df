/*
 * Maps a registry query onto the .ini parser: the key path is matched against section names and
 * the value name against keys, both without regard to case. A prefix for the hive is stripped from
 * both sides before comparing, so either spelling finds the other. The text of the first match is
 * turned into a number only after the parse has ended.
 */
#include "BDS_OSRegistry.h"

#include "BDS_OSIni.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>

namespace {

// Returns a pointer into i_path, not a copy, so the result lives only as long as the argument.
const char* withoutHive(const char* i_path) {
  for (const char* l_hive : {"HKEY_LOCAL_MACHINE\\", "HKLM\\"}) {
    const size_t l_len = strlen(l_hive);
    if (strncasecmp(i_path, l_hive, l_len) == 0) return i_path + l_len;
  }
  return i_path;
}

struct Lookup {
  const char* m_keyPath;
  const char* m_name;
  bool m_found;
  std::string m_value;
};

void onEntry(void* io_context, const char* i_section, const char* i_key, const char* i_value) {
  Lookup* l_lookup = static_cast<Lookup*>(io_context);
  // m_keyPath had its prefix removed before the parse, so only the section needs it here. The
  // first match wins, even across two sections that differ only in the prefix.
  if (l_lookup->m_found || !BDS_OS_SameTextNoCase(withoutHive(i_section), l_lookup->m_keyPath) ||
      !BDS_OS_SameTextNoCase(i_key, l_lookup->m_name)) {
    return;
  }
  l_lookup->m_found = true;
  l_lookup->m_value = i_value;
}

bool parseDword(const std::string& i_text, uint32_t* o_value) {
  std::string l_text = i_text;
  // "dword:ff" becomes "0xff" and so 255; without the rewrite the digits would be read as decimal.
  if (strncasecmp(l_text.c_str(), "dword:", 6) == 0) l_text = "0x" + l_text.substr(6);
  // BDS_OS_ParseLong accepts a sign, which a REG_DWORD text must not have; even "+1" is refused.
  if (l_text.empty() || l_text[0] == '-' || l_text[0] == '+') return false;
  long l_number = 0;
  if (BDS_OS_ParseLong(l_text.c_str(), &l_number) != 0 || l_number < 0 || l_number > 0xFFFFFFFFL) {
    return false;
  }
  *o_value = static_cast<uint32_t>(l_number);
  return true;
}

}  // namespace

extern "C" int BDS_OS_GetRegistryPath(char* o_path, size_t i_size) {
  const char* l_env = getenv("DRAVIK_REGISTRY");
  const char* l_path = (l_env && *l_env) ? l_env : "/etc/dravik/registry.ini";
  const size_t l_len = strlen(l_path);
  if (!o_path || l_len >= i_size) return -2;
  memcpy(o_path, l_path, l_len + 1);
  return 0;
}

extern "C" int BDS_OS_ReadRegistryDword(const char* i_keyPath, const char* i_name,
                                        uint32_t* o_value) {
  if (!i_keyPath || !i_name || !o_value) return BDS_OS_INI_MISSING;
  char l_path[4096];
  // A path that does not fit is reported as unreadable, not missing, so the caller does not take
  // the value for absent.
  if (BDS_OS_GetRegistryPath(l_path, sizeof l_path) != 0) return BDS_OS_INI_UNREADABLE;
  Lookup l_lookup{withoutHive(i_keyPath), i_name, false, std::string()};
  const int l_parsed = BDS_OS_ParseIniFile(l_path, onEntry, nullptr, &l_lookup);
  if (l_parsed != BDS_OS_INI_OK) return l_parsed;
  if (!l_lookup.m_found) return BDS_OS_INI_MISSING;
  return parseDword(l_lookup.m_value, o_value) ? BDS_OS_INI_OK : BDS_OS_INI_BAD_NUMBER;
}
