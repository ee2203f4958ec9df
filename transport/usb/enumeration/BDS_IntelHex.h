// One record of an Intel HEX text: ':', byte count, 16-bit address, type, data, checksum, all
// as pairs of hexadecimal digits.
#pragma once

#include <stdint.h>

#define INTEL_HEX_DATA 0
#define INTEL_HEX_END_OF_FILE 1

struct BDS_IntelHexRecord {
  uint8_t m_count;
  uint16_t m_address;
  uint8_t m_type;
  uint8_t m_data[255];
};

// 0 for a well-formed record (digits, a length that matches the count, a checksum that sums to
// 0 modulo 256); -1 for anything else. Trailing white space (the line end) is allowed.
int BDS_IntelHex_ParseRecord(const char* i_line, BDS_IntelHexRecord* o_record);
