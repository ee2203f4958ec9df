// Any bytes from the network go through the reader; whatever it hands back is written again,
// as the service does with an error answer.
#include "XMLMessages.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* i_data, size_t i_size) {
  static XMLMessages s_codec;
  if (i_size > size_t(XMLMessages::MAX_MESSAGE_LENGTH) + 1) return 0;
  XMLObject* l_message = nullptr;
  s_codec.deserialize(reinterpret_cast<const char*>(i_data), int(i_size), &l_message);
  if (l_message) {
    char* l_text = nullptr;
    int l_length = 0;
    if (s_codec.serialize(l_message, &l_text, &l_length)) std::free(l_text);
    delete l_message;
  }
  return 0;
}
