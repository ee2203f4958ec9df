#include "XMLIntText.h"

#include <climits>
#include <cstdint>

namespace {

// Reads the sign and digits after leading white space; *o_digits tells whether any was seen.
// The magnitude saturates just above the int range, so it never overflows.
int64_t readDecimal(const std::string& i_text, bool* o_digits) {
  size_t l_pos = 0;
  while (l_pos < i_text.size() &&
         (i_text[l_pos] == ' ' || (i_text[l_pos] >= '\t' && i_text[l_pos] <= '\r')))
    ++l_pos;
  bool l_negative = false;
  if (l_pos < i_text.size() && (i_text[l_pos] == '+' || i_text[l_pos] == '-')) {
    l_negative = i_text[l_pos] == '-';
    ++l_pos;
  }
  const int64_t l_limit = int64_t(INT_MAX) + 2;
  int64_t l_value = 0;
  *o_digits = false;
  for (; l_pos < i_text.size() && i_text[l_pos] >= '0' && i_text[l_pos] <= '9'; ++l_pos) {
    *o_digits = true;
    if (l_value < l_limit) l_value = l_value * 10 + (i_text[l_pos] - '0');
  }
  return l_negative ? -l_value : l_value;
}

}  // namespace

int leadingDigitsToInt(const std::string& i_text) {
  bool l_digits;
  const int64_t l_value = readDecimal(i_text, &l_digits);
  if (l_value > INT_MAX) return INT_MAX;
  if (l_value < INT_MIN) return INT_MIN;
  return int(l_value);
}

bool streamToInt(const std::string& i_text, int* o_value) {
  bool l_digits;
  const int64_t l_value = readDecimal(i_text, &l_digits);
  if (!l_digits || l_value > INT_MAX || l_value < INT_MIN) return false;
  *o_value = int(l_value);
  return true;
}
