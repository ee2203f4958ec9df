/*
 * Rebuilds complete XML messages from one chunk in a single pass and keeps no state between calls.
 */
#include "XmlCutter.h"

std::vector<std::string> cutXmlMessages(const char* i_data, int i_length, bool& o_concatenated) {
  std::vector<std::string> l_messages;
  o_concatenated = false;
  if (i_data == nullptr || i_length <= 0) {
    return l_messages;
  }
  std::string l_message;
  std::string l_endTag;
  bool l_complete = false;
  int l_start = 0;
  // Runs one step past the data, so the end of the chunk also closes a token.
  for (int l_i = 0; l_i <= i_length; ++l_i) {
    if (l_i < i_length && i_data[l_i] != '<' && i_data[l_i] != '>') {
      continue;
    }
    if (l_i > l_start) {
      std::string l_token(i_data + l_start, static_cast<size_t>(l_i - l_start));
      if (l_complete) {
        o_concatenated = true;
        l_complete = false;
      }
      if (l_message.empty()) {
        // The token a b="1" is cut at the blank, so the end tag is built from a alone; without a
        // blank the whole token is used.
        size_t l_end = l_token.find_first_of(" \t\r\n");
        l_endTag = "</" + l_token.substr(0, l_end) + ">";
      }
      std::string l_piece = "<" + l_token + ">";
      l_message += l_piece;
      if (l_piece == l_endTag) {
        l_messages.push_back(l_message);
        l_message.clear();
        l_complete = true;
      }
    }
    l_start = l_i + 1;
  }
  return l_messages;
}
