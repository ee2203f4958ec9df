/*
 * Turns the bytes of one BER request into a message object. The bytes pass three gates in turn:
 * decoding, a check that the integers fit an int, and the constraints of the ASN.1 type. Passing
 * them gives a request; failing one gives an error answer that the caller can send back. The
 * decoded structure is temporary, and what the result needs is copied out before it is freed.
 */
#include <climits>

#include "ASN1RequestMessage.h"
#include "BERLog.h"
#include "BERMessages.h"
#include "RequestId.h"
#include "XMLCodes.h"

namespace {

// The decoder's native integer is wider than the 32-bit int the messages hold in memory:
// a value that does not fit is as undecodable as a malformed one.
bool fitsInt(long i_value) { return i_value >= INT_MIN && i_value <= INT_MAX; }

BERResponse* newErrorAnswer(const std::string& i_requestId, int i_failureReason) {
  BERResponse* l_answer = new BERResponse();
  l_answer->setRequestId(i_requestId);
  l_answer->setReturnCode(RETURN_VALUE_FAILURE);
  l_answer->setFailureReason(i_failureReason);
  return l_answer;
}

}  // namespace

bool BERMessages::deserialize(const unsigned char* i_data, int i_length, BERObject** o_object,
                              int* o_consumed) const {
  if (!o_object || !o_consumed || !i_data || i_length < 1) {
    BER_LOG("=== ERROR deserialize buffer NULL \n");
    return false;
  }

  // Starting from null makes the decoder allocate the structure itself.
  ASN1RequestMessage_t* l_message = nullptr;
  asn_codec_ctx_t l_context = {30000};  // bytes of decoder stack
  asn_dec_rval_t l_result = ber_decode(&l_context, &asn_DEF_ASN1RequestMessage,
                                       reinterpret_cast<void**>(&l_message), i_data,
                                       size_t(i_length));
  *o_consumed = int(l_result.consumed);
  // The result code is tested first because the structure may be missing or half filled after a
  // failed decode. Without the range check a request code of 4294967296 would be cut to 0, which
  // is BER_REQUEST_GET_SAMPLE.
  if (l_result.code == RC_OK &&
      !(fitsInt(l_message->messageType) && fitsInt(l_message->requestCode))) {
    l_result.code = RC_FAIL;
  }

  bool l_valid = false;
  if (l_result.code != RC_OK) {
    // No identifier is taken from a message that failed to decode, so the answer gets a new one.
    BER_LOG("=== ERROR deserialize BER message, return = %d size msg = %d \n", int(l_result.code),
            i_length);
    *o_object = newErrorAnswer(newRequestId(), FAILURE_REASON_BER_ERROR);
  } else {
    const OCTET_STRING_t& l_id = l_message->requestId;
    const std::string l_requestId =
        l_id.buf ? std::string(reinterpret_cast<const char*>(l_id.buf), size_t(l_id.size))
                 : std::string();
    char l_error[1024] = "";
    // Holds the buffer's capacity on the way in and the length of the error text on the way out.
    size_t l_errorLength = sizeof l_error;
    if (asn_check_constraints(&asn_DEF_ASN1RequestMessage, l_message, l_error, &l_errorLength) !=
        0) {
      // The message did decode, so the answer carries the request's own identifier.
      BER_LOG(
          "=== ERROR deserialize BER message: message not validated (constaints check): \"%s\"\n",
          l_error);
      *o_object = newErrorAnswer(l_requestId, FAILURE_REASON_PARAMETER_VALUE_INVALID);
    } else {
      BERRequest* l_request = new BERRequest();
      l_request->setRequestId(l_requestId);
      l_request->setRequestCode(int(l_message->requestCode));
      *o_object = l_request;
      l_valid = true;
    }
  }
  // Reached on each path after decoding, failed ones included, since a failed decode can leave a
  // partly built structure.
  ASN_STRUCT_FREE(asn_DEF_ASN1RequestMessage, l_message);
  return l_valid;
}
