// Look-ups of one value in an .ini file.
#include "BDS_OSIni.h"

#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

// Carries the wanted names into the parser callback and the value back out. The two names are
// borrowed pointers and must outlive the parse.
struct Lookup {
  const char* m_section;
  const char* m_key;
  bool m_found;
  std::string m_value;
};

void onEntry(void* io_context, const char* i_section, const char* i_key, const char* i_value) {
  Lookup* l_lookup = static_cast<Lookup*>(io_context);
  // The entry callback has no way to stop the parse, so m_found makes the first match win and
  // later duplicates pass without effect.
  if (l_lookup->m_found || !BDS_OS_SameTextNoCase(i_section, l_lookup->m_section) ||
      !BDS_OS_SameTextNoCase(i_key, l_lookup->m_key)) {
    return;
  }
  l_lookup->m_found = true;
  l_lookup->m_value = i_value;
}

// i_size must be at least 1: with 0 the subtraction would wrap to a huge length. A longer text,
// such as a default that does not fit, is cut to i_size - 1 characters.
void copyText(const char* i_text, char* o_value, size_t i_size) {
  const size_t l_len = strnlen(i_text, i_size - 1);
  memcpy(o_value, i_text, l_len);
  o_value[l_len] = '\0';
}

// Leaves o_value untouched unless the result is BDS_OS_INI_OK. Malformed lines are skipped without
// report, as no bad-line callback is given.
int find(const char* i_path, const char* i_section, const char* i_key, std::string* o_value) {
  if (!i_section || !i_key) return BDS_OS_INI_MISSING;
  Lookup l_lookup{i_section, i_key, false, std::string()};
  const int l_parsed = BDS_OS_ParseIniFile(i_path, onEntry, nullptr, &l_lookup);
  if (l_parsed != BDS_OS_INI_OK) return l_parsed;
  if (!l_lookup.m_found) return BDS_OS_INI_MISSING;
  *o_value = l_lookup.m_value;
  return BDS_OS_INI_OK;
}

}  // namespace

// Neither text may be null.
extern "C" int BDS_OS_SameTextNoCase(const char* i_a, const char* i_b) {
  return strcasecmp(i_a, i_b) == 0;
}

extern "C" int BDS_OS_ParseLong(const char* i_text, long* o_value) {
  // strtol would skip leading white space by itself; refusing it here keeps the rule that the
  // whole text is the number.
  if (!i_text || !*i_text || isspace(static_cast<unsigned char>(*i_text))) return -1;
  // Decimal unless marked hexadecimal: a leading 0 is not octal here.
  const char* l_digits = (*i_text == '-' || *i_text == '+') ? i_text + 1 : i_text;
  // The prefix is looked for behind the sign, so "-0x10" gives -16, while "010" gives 10.
  const int l_base = (l_digits[0] == '0' && (l_digits[1] == 'x' || l_digits[1] == 'X')) ? 16 : 10;
  char* l_end = nullptr;
  errno = 0;
  const long l_value = strtol(i_text, &l_end, l_base);
  // errno catches values outside the range of a long, and the end test catches trailing text:
  // "12a" stops at 'a', and a bare "0x" stops at 'x' after reading the 0.
  if (errno != 0 || *l_end != '\0' || l_end == l_digits) return -1;
  *o_value = l_value;
  return 0;
}

extern "C" int BDS_OS_ReadIniString(const char* i_path, const char* i_section, const char* i_key,
                                    const char* i_default, char* o_value, size_t i_size) {
  if (!o_value || i_size == 0) return BDS_OS_INI_TOO_LONG;
  std::string l_value;
  int l_result = find(i_path, i_section, i_key, &l_value);
  // The terminating zero needs a byte of its own: a value of 8 characters fits a buffer of 9, not
  // one of 8.
  if (l_result == BDS_OS_INI_OK && l_value.size() >= i_size) l_result = BDS_OS_INI_TOO_LONG;
  copyText(l_result == BDS_OS_INI_OK ? l_value.c_str() : (i_default ? i_default : ""), o_value,
           i_size);
  return l_result;
}

extern "C" int BDS_OS_ReadIniLong(const char* i_path, const char* i_section, const char* i_key,
                                  long i_default, long* o_value) {
  if (!o_value) return BDS_OS_INI_MISSING;
  *o_value = i_default;
  // The default is already stored at this point, so each failing return below leaves it in place.
  std::string l_value;
  const int l_result = find(i_path, i_section, i_key, &l_value);
  if (l_result != BDS_OS_INI_OK) return l_result;
  long l_number = 0;
  if (BDS_OS_ParseLong(l_value.c_str(), &l_number) != 0) return BDS_OS_INI_BAD_NUMBER;
  *o_value = l_number;
  return BDS_OS_INI_OK;
}
