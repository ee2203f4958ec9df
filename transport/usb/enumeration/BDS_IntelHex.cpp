#include "BDS_IntelHex.h"

#include <string.h>

namespace {

int hexDigit(char i_c) {
  if (i_c >= '0' && i_c <= '9') return i_c - '0';
  if (i_c >= 'A' && i_c <= 'F') return i_c - 'A' + 10;
  if (i_c >= 'a' && i_c <= 'f') return i_c - 'a' + 10;
  return -1;
}

int hexByte(const char* i_text) {
  const int l_high = hexDigit(i_text[0]);
  const int l_low = l_high < 0 ? -1 : hexDigit(i_text[1]);
  return l_low < 0 ? -1 : (l_high << 4) | l_low;
}

}  // namespace

int BDS_IntelHex_ParseRecord(const char* i_line, BDS_IntelHexRecord* o_record) {
  if (!i_line || !o_record || i_line[0] != ':') return -1;
  size_t l_length = strlen(i_line);
  while (l_length > 1 && (i_line[l_length - 1] == '\n' || i_line[l_length - 1] == '\r' ||
                          i_line[l_length - 1] == ' ' || i_line[l_length - 1] == '\t'))
    --l_length;
  const size_t l_digits = l_length - 1;
  if (l_digits < 10 || l_digits % 2 != 0) return -1;
  uint8_t l_bytes[5 + 255];
  const size_t l_byteCount = l_digits / 2;
  if (l_byteCount > sizeof(l_bytes)) return -1;
  unsigned int l_sum = 0;
  for (size_t l_i = 0; l_i < l_byteCount; ++l_i) {
    const int l_b = hexByte(i_line + 1 + 2 * l_i);
    if (l_b < 0) return -1;
    l_bytes[l_i] = (uint8_t)l_b;
    l_sum += (unsigned int)l_b;
  }
  if (l_byteCount != (size_t)l_bytes[0] + 5 || (l_sum & 0xFF) != 0) return -1;
  o_record->m_count = l_bytes[0];
  o_record->m_address = (uint16_t)((l_bytes[1] << 8) | l_bytes[2]);
  o_record->m_type = l_bytes[3];
  memcpy(o_record->m_data, l_bytes + 4, l_bytes[0]);
  return 0;
}
