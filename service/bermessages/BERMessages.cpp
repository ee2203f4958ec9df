#include "BERMessages.h"

#include <cstdlib>
#include <mutex>

#include "XMLCodes.h"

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
  i_codec.deserialize(reinterpret_cast<const unsigned char*>(l_request.data()),
                      int(l_request.size()), &l_object, &l_consumed);
  delete l_object;
}

}  // namespace

BERMessages::BERMessages() {
  m_formats[FORMAT_ISO_IEC_19794_4_2005] = "ISO_IEC_19794_4_2005";
  m_formats[FORMAT_ISO_IEC_19794_5_2005] = "ISO_IEC_19794_5_2005";
  m_formats[FORMAT_ISO_IEC_19794_6_2005] = "ISO_IEC_19794_6_2005";
  static std::once_flag s_prepared;
  std::call_once(s_prepared, prepareTypes, std::cref(*this));
}

int BERMessages::mapReturnCode(int i_returnCode) {
  return i_returnCode >= RETURN_VALUE_NOT_USED && i_returnCode <= RETURN_VALUE_FAILURE
             ? i_returnCode
             : RETURN_VALUE_NOT_USED;
}

int BERMessages::mapFailureReason(int i_failureReason) {
  return i_failureReason >= FAILURE_REASON_SUCCESS &&
                 i_failureReason <= FAILURE_REASON_UNABLE_TO_PERFORM_REQUEST
             ? i_failureReason
             : FAILURE_REASON_INTERNAL_ERROR_UNKNOWN;
}

int BERMessages::mapBiometricPosition(int i_position) {
  // Finger codes of the image record only: 11 and 12 stand for nothing, iris and face
  // positions have no place in it.
  const bool l_finger = (i_position >= POSITION_UNKNOWN && i_position <= POSITION_LEFT_LITTLE) ||
                        (i_position >= POSITION_RIGHT_SLAP && i_position <= POSITION_BOTH_THUMBS);
  return l_finger ? i_position : int(POSITION_UNKNOWN);
}
