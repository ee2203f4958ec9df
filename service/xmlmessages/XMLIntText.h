// The two readings of an attribute's decimal text as an int.
#pragma once

#include <string>

// Leading white space, optional sign, the digits up to the first other character; 0 without
// digits, INT_MAX or INT_MIN when out of range.
int leadingDigitsToInt(const std::string& i_text);

// The same reading as formatted stream input: false without digits or out of the int range.
bool streamToInt(const std::string& i_text, int* o_value);
