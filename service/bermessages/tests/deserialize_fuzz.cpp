// Any block of bytes: a request, or an error answer that serialises unless its identifier
// breaks the answer's own constraint.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "BERMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* i_data, size_t i_size) {
  static const BERMessages s_codec;
  // The cap also keeps the size within int for the casts below.
  if (i_size > (1u << 20)) return 0;
  BERObject* l_object = nullptr;
  int l_consumed = -1;
  const bool l_valid = s_codec.deserialize(i_data, int(i_size), &l_object, &l_consumed);
  std::unique_ptr<BERObject> l_owned(l_object);
  // An empty block leaves both out-parameters unwritten, so the object is still null and the count
  // still -1; the next check would abort on that.
  if (i_size == 0) return 0;
  if (!l_object || l_consumed < 0 || size_t(l_consumed) > i_size) std::abort();
  if (l_valid) {
    const BERRequest* l_request = dynamic_cast<const BERRequest*>(l_object);
    if (!l_request || l_request->getRequestId().size() != 36 ||
        (l_request->getRequestCode() != 0 && l_request->getRequestCode() != 1)) {
      std::abort();
    }
    return 0;
  }
  const BERResponse* l_answer = dynamic_cast<const BERResponse*>(l_object);
  if (!l_answer) std::abort();
  unsigned char* l_buffer = nullptr;
  int l_length = 0;
  const bool l_written = s_codec.serialize(l_answer, &l_buffer, &l_length);
  // Writing must succeed exactly when the identifier has 36 bytes. A refused request with a
  // 35-byte identifier echoes it, so its answer must fail here.
  if (l_written != (l_answer->getRequestId().size() == 36)) std::abort();
  std::free(l_buffer);
  return 0;
}
