/*
 * Encodes an answer as DER in a buffer of its own. The runtime's structure is filled with pointers
 * into the answer object and a local storage object, so record bytes are not copied before
 * encoding. The filled structure is checked against the type's constraints, encoded once to learn
 * its size and once more into the allocated buffer. The answer object and the storage must
 * therefore stay unchanged until the second encoding is done.
 */
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "ASN1ResponseMessage.h"
#include "BERLog.h"
#include "BERMessages.h"
#include "XMLCodes.h"

namespace {

// Everything the runtime's answer structure points at. The structure only borrows from here
// and from the answer object, so nothing of it goes back to the runtime's free.
struct AnswerStorage {
  // The plain C members start with undefined content. Each must be cleared or filled before
  // m_message points at it.
  ASN1ResponseMessage_t m_message;
  ASN1BiometricSample_t m_sample;
  ASN1UserFeedback_t m_feedback;
  ASN1Quality_t m_quality;
  ASN1BiometricBoundingBoxes_t m_boxes;
  // Items are stored by value and may move while a vector grows, so their addresses are taken only
  // once a list is complete.
  std::vector<ASN1UserFeedbackMessage_t> m_feedbackItems;
  std::vector<ASN1BiometricQuality_t> m_qualityItems;
  std::vector<ASN1BiometricBoundingBox_t> m_boxItems;
  // The runtime expects a list as an array of pointers to elements, and these vectors provide that
  // array.
  std::vector<ASN1UserFeedbackMessage_t*> m_feedbackList;
  std::vector<ASN1BiometricQuality_t*> m_qualityList;
  std::vector<ASN1BiometricBoundingBox_t*> m_boxList;
  std::deque<long> m_positions;        // optional positions, pointed at; a deque never moves them
  std::deque<OCTET_STRING_t> m_texts;  // descriptions, likewise
};

// The runtime's types are plain C structures: all-zero is their empty state.
template <typename T>
void clear(T& o_value) {
  // Zeroing also nulls the pointers to optional members, which the encoder reads as absent.
  std::memset(static_cast<void*>(&o_value), 0, sizeof o_value);
}

void borrow(OCTET_STRING_t& o_string, const void* i_bytes, size_t i_length) {
  // The const is cast away only because the runtime's field is not const; the string must never be
  // handed to the runtime's free.
  o_string.buf = static_cast<uint8_t*>(const_cast<void*>(i_bytes));
  o_string.size = int(i_length);
}

// A SEQUENCE OF over our own element storage.
template <typename List, typename Item>
void borrowList(List& o_list, std::vector<Item*>& io_pointers, std::vector<Item>& io_items) {
  // Call this after the last item has been added: a later push_back could move the items and leave
  // these pointers dangling. Three items give an array of three pointers, with count and size both
  // 3.
  io_pointers.clear();
  for (Item& l_item : io_items) io_pointers.push_back(&l_item);
  clear(o_list);
  o_list.list.array = io_pointers.data();
  o_list.list.count = int(io_pointers.size());
  o_list.list.size = int(io_pointers.size());
}

// Positions 0 (Unknown) are left out of the lists where the member is optional.
long* optionalPosition(AnswerStorage& io_storage, int i_position) {
  const int l_mapped = BERMessages::mapBiometricPosition(i_position);
  // The test is on the mapped value, so codes with no place in the record are left out too: 11
  // maps to 0 and gives null.
  if (l_mapped == POSITION_UNKNOWN) return nullptr;
  io_storage.m_positions.push_back(l_mapped);
  return &io_storage.m_positions.back();
}

void addFeedback(AnswerStorage& io_storage, const std::vector<UserFeedbackMessage>& i_messages) {
  for (const UserFeedbackMessage& l_record : i_messages) {
    ASN1UserFeedbackMessage_t l_item;
    clear(l_item);
    l_item.biometricPosition = optionalPosition(io_storage, l_record.m_biometricPosition);
    l_item.action = l_record.m_action;
    // Only a null pointer means no description. An empty text is still sent, as a string of length
    // 0.
    if (l_record.m_description) {
      io_storage.m_texts.emplace_back();
      OCTET_STRING_t& l_text = io_storage.m_texts.back();
      clear(l_text);
      // The length leaves out the terminating zero, which is not sent.
      borrow(l_text, l_record.m_description, std::strlen(l_record.m_description));
      l_item.description = &l_text;
    }
    // This copies the structure but not what it points at. The position and the text live in the
    // deques, so the copied pointers stay good after l_item is gone.
    io_storage.m_feedbackItems.push_back(l_item);
  }
  borrowList(io_storage.m_feedback, io_storage.m_feedbackList, io_storage.m_feedbackItems);
  io_storage.m_message.userFeedback = &io_storage.m_feedback;
}

void addQualities(AnswerStorage& io_storage, const std::vector<BiometricQuality>& i_qualities) {
  for (const BiometricQuality& l_record : i_qualities) {
    ASN1BiometricQuality_t l_item;
    clear(l_item);
    l_item.biometricPosition = optionalPosition(io_storage, l_record.m_biometricPosition);
    l_item.score = l_record.m_score;
    io_storage.m_qualityItems.push_back(l_item);
  }
  borrowList(io_storage.m_quality, io_storage.m_qualityList, io_storage.m_qualityItems);
  // The list becomes part of the answer only through this pointer; while it is null the member is
  // left out.
  io_storage.m_message.quality = &io_storage.m_quality;
}

void addBoxes(AnswerStorage& io_storage, const std::vector<BiometricBoundingBox>& i_boxes) {
  for (const BiometricBoundingBox& l_record : i_boxes) {
    ASN1BiometricBoundingBox_t l_item;
    clear(l_item);
    // The position is a plain member here, not a pointer, so an unknown one is sent as 0 instead
    // of being left out.
    l_item.biometricPosition = BERMessages::mapBiometricPosition(l_record.m_biometricPosition);
    l_item.startingColumn = l_record.m_startingColumn;
    l_item.startingLine = l_record.m_startingLine;
    l_item.width = l_record.m_width;
    l_item.height = l_record.m_height;
    io_storage.m_boxItems.push_back(l_item);
  }
  borrowList(io_storage.m_boxes, io_storage.m_boxList, io_storage.m_boxItems);
  io_storage.m_message.biometricBoundingBoxes = &io_storage.m_boxes;
}

}  // namespace

bool BERMessages::serialize(const BERResponse* i_response, unsigned char** o_buffer,
                            int* o_length) const {
  if (!i_response || !o_buffer || !o_length) return false;
  *o_buffer = nullptr;
  // Type 1 is an answer, the value BERResponse passes to its base class.
  if (i_response->getType() != 1) return false;
  const std::string& l_requestId = i_response->getRequestId();
  if (l_requestId.empty()) {
    BER_LOG("=== ERROR Serialize BER response \n");
    return false;
  }

  AnswerStorage l_storage;
  // This leaves the optional parts absent until one of the steps below links them.
  clear(l_storage.m_message);
  ASN1ResponseMessage_t& l_message = l_storage.m_message;
  l_message.messageType = 1;
  borrow(l_message.requestId, l_requestId.data(), l_requestId.size());
  // The codes are mapped first, and the success test below uses the mapped values, so an
  // out-of-range code is judged by its neutral replacement.
  l_message.Return.returnCode = mapReturnCode(i_response->getReturnCode());
  l_message.Return.failureReason = mapFailureReason(i_response->getFailureReason());

  const auto l_format = m_formats.find(i_response->getFormat());
  // The sample and its lists go out only with two success codes, at least one byte of data and a
  // format in the table. Otherwise the answer is still encoded, with just the identifier and the
  // two codes, and the call can succeed.
  if (l_message.Return.returnCode == RETURN_VALUE_SUCCESS &&
      l_message.Return.failureReason == FAILURE_REASON_SUCCESS && i_response->getData() &&
      i_response->getDataLength() >= 1 && l_format != m_formats.end()) {
    clear(l_storage.m_sample);
    borrow(l_storage.m_sample.format, l_format->second.data(), l_format->second.size());
    borrow(l_storage.m_sample.data, i_response->getData(), size_t(i_response->getDataLength()));
    l_message.biometricSample = &l_storage.m_sample;
    if (!i_response->getMessages().empty()) addFeedback(l_storage, i_response->getMessages());
    if (!i_response->getQualities().empty()) addQualities(l_storage, i_response->getQualities());
    if (!i_response->getBoundingBoxes().empty())
      addBoxes(l_storage, i_response->getBoundingBoxes());
  }

  char l_error[1024] = "";
  size_t l_errorLength = sizeof l_error;
  if (asn_check_constraints(&asn_DEF_ASN1ResponseMessage, &l_message, l_error, &l_errorLength) !=
      0) {
    BER_LOG("=== ERROR serialize BER message: message not validated (constaints check): \"%s\"\n",
            l_error);
    return false;
  }

  // With no output callback the encoder writes nothing and only counts the bytes.
  const asn_enc_rval_t l_size =
      der_encode(&asn_DEF_ASN1ResponseMessage, &l_message, nullptr, nullptr);
  // The length travels as an int: a record near INT_MAX bytes cannot be framed with it.
  if (l_size.encoded <= 0 || l_size.encoded > INT_MAX) {
    BER_LOG(
        "=== ERROR Serialize BER message: dummy DER encoding for computing buffer length failed "
        "and return %d\n",
        l_size.encoded > INT_MAX ? -1 : int(l_size.encoded));
    return false;
  }
  *o_length = int(l_size.encoded);
  unsigned char* l_buffer = static_cast<unsigned char*>(std::malloc(size_t(l_size.encoded)));
  if (!l_buffer) {
    BER_LOG("=== ERROR Serialize BER message: memory allocation error\n");
    return false;
  }
  // The structure has not changed since the counting pass, so this pass needs exactly the size
  // allocated.
  const asn_enc_rval_t l_written = der_encode_to_buffer(&asn_DEF_ASN1ResponseMessage, &l_message,
                                                        l_buffer, size_t(l_size.encoded));
  // On failure the buffer is freed here and *o_buffer stays null. *o_length has already been set
  // by then, so it has meaning only when the call returns true.
  if (l_written.encoded < 1) {
    BER_LOG("=== ERROR Serialize BER message: DER encoding failed and return %d\n",
            int(l_written.encoded));
    std::free(l_buffer);
    return false;
  }
  *o_buffer = l_buffer;
  // The encoded bytes no longer depend on the storage, which ends with this call.
  return true;
}
