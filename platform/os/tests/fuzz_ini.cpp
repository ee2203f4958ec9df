// Any text through the .ini parser: entries and bad lines only, never a crash or an overrun.
#include "BDS_OSIni.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace {

void onEntry(void* io_count, const char* i_section, const char* i_key, const char* i_value) {
  // Touch every byte so that a missing terminator shows up under ASan.
  *static_cast<size_t*>(io_count) += strlen(i_section) + strlen(i_key) + strlen(i_value);
}

void onBadLine(void* io_count, int i_line, const char* i_reason) {
  *static_cast<size_t*>(io_count) += static_cast<size_t>(i_line) + strlen(i_reason);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* i_data, size_t i_size) {
  size_t l_count = 0;
  BDS_OS_ParseIniText(reinterpret_cast<const char*>(i_data), i_size, onEntry, onBadLine, &l_count);
  return 0;
}
