// Any bytes as the lock file of the service and of the tool: found running or not, never a
// crash, an overrun or a wait; a file that names no live instance is removed.
#include "BDS_OSInstanceLock.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

namespace {

const std::string& lockPath() {
  static const std::string s_path = [] {
    char l_dir[] = "/tmp/dravik-lock-fuzz-XXXXXX";
    return std::string(mkdtemp(l_dir) ? l_dir : "/tmp") + "/fuzz.lock";
  }();
  return s_path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* i_data, size_t i_size) {
  const std::string& l_path = lockPath();
  for (const char* l_program : {"trelm_service", "trelm_config"}) {
    FILE* l_file = fopen(l_path.c_str(), "wb");
    if (!l_file) return 0;
    fwrite(i_data, 1, i_size, l_file);
    fclose(l_file);
    const int l_check = BDS_OS_CheckInstanceLock(l_path.c_str(), l_program);
    if (l_check == BDS_OS_LOCK_NONE && access(l_path.c_str(), F_OK) == 0) abort();
  }
  unlink(l_path.c_str());
  return 0;
}
