#include "BERMessages.h"

#include <cstdlib>
#include <mutex>

namespace {

// The generated types finish their set-up in shared tables on first use: run each of them
// once, before any codec can be shared between threads.
void prepareTypes(const BERMessages& i_codec) {
  static const unsigned char kRecord[1] = {0};
  BERResponse l_answer;
  l_answer.setRequestId(std::string(36, '0'));
  l_answer.setData(kRecord, 1);
  l_answer.setMessages({{1, 0, ""}});
  l_answer.setQualities({{1, 0}});
  l_answer.setBoundingBoxes({{1, 0, 0, 0, 0}});
  unsigned char* l_buffer = nullptr;
  int l_length = 0;
  if (i_codec.serialize(&l_answer, &l_buffer, &l_length)) std::free(l_buffer);

  std::string l_request("\x30\x2c\x02\x01\x00\x02\x01\x01\x04\x24", 10);
  l_request.append(36, '0');
  BERObject* l_object = nullptr;
  int l_consumed = 0;
  i_codec.deserialize(reinterpret_cast<const unsigned char*>(l_request.data()), int(l_request.size()),
                      &l_object, &l_consumed);
  delete l_object;
}

}  // namespace

BERMessages::BERMessages() {
  // Keys are the FormatType codes, which start at 0.
  m_formats[0] = "ISO_IEC_19794_4_2005";
  m_formats[1] = "ISO_IEC_19794_5_2005";
  m_formats[2] = "ISO_IEC_19794_6_2005";
  static std::once_flag s_prepared;
  std::call_once(s_prepared, prepareTypes, std::cref(*this));
}

int BERMessages::mapReturnCode(int i_returnCode) {
  return i_returnCode >= 0 && i_returnCode <= 2 ? i_returnCode : 0;  // NotUsed
}

int BERMessages::mapFailureReason(int i_failureReason) {
  return i_failureReason >= 0 && i_failureReason <= 11 ? i_failureReason : 1;  // InternalError_Unknown
}

int BERMessages::mapBiometricPosition(int i_position) {
  // Finger codes of the image record only: 11 and 12 stand for nothing, iris and face
  // positions have no place in it.
  const bool l_finger = (i_position >= 0 && i_position <= 10) || (i_position >= 13 && i_position <= 15);
  return l_finger ? i_position : 0;  // Unknown
}
