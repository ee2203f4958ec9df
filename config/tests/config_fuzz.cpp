// Arbitrary bytes as the configuration file: parsing and every read and write must stay safe.
#include "ConfigKeys.h"
#include "ConfigManager.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* i_data, size_t i_size) {
  static const char* s_tmp = getenv("TMPDIR");
  // The process id keeps fuzzers running side by side off each other's file; being static, the
  // path is built once per process.
  static const std::string s_path = std::string(s_tmp && *s_tmp ? s_tmp : "/tmp") +
                                    "/dravik-config-fuzz-" + std::to_string(getpid()) + ".xml";
  FILE* l_file = fopen(s_path.c_str(), "wb");
  if (!l_file) return 0;
  fwrite(i_data, 1, i_size, l_file);
  fclose(l_file);
  {
    // The inner scope frees the parsed document before the file is removed.
    ConfigManager l_config(s_path.c_str());
    const char* const l_paths[] = {config_keys::g_s_trelmPath, config_keys::g_s_dmPath};
    const char* const l_names[] = {config_keys::g_s_address, config_keys::g_s_xmlPort,
                                   config_keys::g_s_dmPort};
    for (const char* l_path : l_paths) {
      for (const char* l_name : l_names) {
        std::string l_value;
        l_config.getAttribute(l_path, l_name, l_value);
        // Changes only the document in memory, as save is not called. Later reads in the loops
        // therefore run on a tree that has already been modified.
        l_config.setAttribute(l_path, l_name, "1");
      }
    }
  }
  unlink(s_path.c_str());
  return 0;
}
