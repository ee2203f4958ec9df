// Any text as Tessel's configuration file: every level key kept once, each found again with
// the level it was given, never below -1; nothing but notes for the lines it ignores.
#include "config.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <string>

namespace {

const std::string& folder() {
  static const std::string s_folder = [] {
    const char* l_tmp = getenv("TMPDIR");
    const std::string l_folder = l_tmp && *l_tmp ? l_tmp : "/tmp";
    setenv("TESSEL_LOG_DIR", l_folder.c_str(), 1);
    return l_folder;
  }();
  return s_folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* i_data, size_t i_size) {
  static const std::string s_path = folder() + "/tessel-fuzz-" + std::to_string(getpid()) + ".ini";
  static const std::string s_notes = folder() + "/Tessel.log";
  FILE* l_file = fopen(s_path.c_str(), "wb");
  if (!l_file) return 0;
  fwrite(i_data, 1, i_size, l_file);
  fclose(l_file);
  const std::unique_ptr<tessel::Config> l_config = tessel::readConfig(s_path);
  unlink(s_path.c_str());
  unlink(s_notes.c_str());  // the notes of ignored lines would pile up
  const auto& l_levels = l_config->m_levels;
  for (size_t l_i = 0; l_i < l_levels.size(); ++l_i) {
    if (l_levels[l_i].second < -1) abort();
    if (tessel::levelFor(*l_config, l_levels[l_i].first.c_str()) != l_levels[l_i].second) abort();
    for (size_t l_j = 0; l_j < l_i; ++l_j)
      if (strcasecmp(l_levels[l_i].first.c_str(), l_levels[l_j].first.c_str()) == 0) abort();
  }
  return 0;
}
