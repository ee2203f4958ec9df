// Any text through the .ini parser, then as a file through the readers built on it: a string
// into a small buffer (as "Dravik.ini"'s USB mode is read), a number, and a registry dword, for
// the sections and keys the text itself names. Entries and bad lines only, never a crash or an
// overrun; a reader's result is one it documents.
#include "BDS_OSIni.h"
#include "BDS_OSRegistry.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace {

typedef std::vector<std::pair<std::string, std::string>> Names;

// Sections and keys looked up again through the file readers; a few are enough.
const size_t g_z_maxLookups = 8;

void onEntry(void* io_names, const char* i_section, const char* i_key, const char* i_value) {
  // Touch every byte so that a missing terminator shows up under ASan.
  if (strlen(i_section) + strlen(i_key) + strlen(i_value) > BDS_OS_INI_MAX_LINE) abort();
  Names* l_names = static_cast<Names*>(io_names);
  if (l_names->size() < g_z_maxLookups) l_names->emplace_back(i_section, i_key);
}

void onBadLine(void*, int i_line, const char* i_reason) {
  if (i_line < 1 || strlen(i_reason) == 0) abort();
}

const std::string& filePath() {
  static const std::string s_path = [] {
    const char* l_tmp = getenv("TMPDIR");
    std::string l_path = std::string(l_tmp && *l_tmp ? l_tmp : "/tmp") + "/dravik-ini-fuzz-" +
                         std::to_string(getpid()) + ".ini";
    setenv("DRAVIK_REGISTRY", l_path.c_str(), 1);
    return l_path;
  }();
  return s_path;
}

// Each reader finds the entry the parser reported.
void readBack(const char* i_path, const std::string& i_section, const std::string& i_key) {
  char l_value[16];
  const int l_string = BDS_OS_ReadIniString(i_path, i_section.c_str(), i_key.c_str(), "Default",
                                            l_value, sizeof l_value);
  if (l_string == BDS_OS_INI_MISSING ||
      (l_string != BDS_OS_INI_OK && strcmp(l_value, "Default") != 0))
    abort();
  if (strnlen(l_value, sizeof l_value) == sizeof l_value) abort();
  long l_number = 0;
  const int l_long = BDS_OS_ReadIniLong(i_path, i_section.c_str(), i_key.c_str(), -7, &l_number);
  if (l_long == BDS_OS_INI_MISSING || (l_long != BDS_OS_INI_OK && l_number != -7)) abort();
  uint32_t l_dword = 0xDEADBEEF;
  const int l_registry = BDS_OS_ReadRegistryDword(i_section.c_str(), i_key.c_str(), &l_dword);
  if (l_registry == BDS_OS_INI_MISSING || (l_registry != BDS_OS_INI_OK && l_dword != 0xDEADBEEF))
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* i_data, size_t i_size) {
  Names l_names;
  BDS_OS_ParseIniText(reinterpret_cast<const char*>(i_data), i_size, onEntry, onBadLine, &l_names);
  const std::string& l_path = filePath();
  FILE* l_file = fopen(l_path.c_str(), "wb");
  if (!l_file) return 0;
  fwrite(i_data, 1, i_size, l_file);
  fclose(l_file);
  for (const auto& l_name : l_names) readBack(l_path.c_str(), l_name.first, l_name.second);
  unlink(l_path.c_str());
  return 0;
}
