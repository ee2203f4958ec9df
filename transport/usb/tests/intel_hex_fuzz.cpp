// The HEX record reader and the plug-event name filter on arbitrary text.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "BDS_DeviceName.h"
#include "BDS_IntelHex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* i_data, size_t i_size) {
  const std::string l_text(reinterpret_cast<const char*>(i_data), i_size);
  BDS_IntelHexRecord l_record;
  if (BDS_IntelHex_ParseRecord(l_text.c_str(), &l_record) == 0 && l_record.m_count > 0) {
    volatile uint8_t l_last = l_record.m_data[l_record.m_count - 1];
    (void)l_last;
  }
  IsScannerDeviceName(l_text.c_str());
  return 0;
}
