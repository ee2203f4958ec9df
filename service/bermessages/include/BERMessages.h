// Codec of the video and sample channels: BER requests in, DER answers out.
// Stateless after construction, so several threads may use one codec at once.
#pragma once

#include <map>
#include <string>

#include "BERObject.h"
#include "BERRequest.h"
#include "BERResponse.h"

class BERMessages {
 public:
  BERMessages();
  virtual ~BERMessages() = default;

  // Decodes one request from the start of i_data. True: *o_object is a new BERRequest.
  // False with *o_object set: a new BERResponse, the error answer to send. False with nothing
  // written: unusable arguments. *o_consumed is the decoder's count of used bytes; the caller
  // owns the object either way.
  bool deserialize(const unsigned char* i_data, int i_length, BERObject** o_object,
                   int* o_consumed) const;

  // DER encoding of an answer in a buffer from malloc(), which the caller frees with free().
  // *o_buffer is null after every failure that follows the argument checks.
  bool serialize(const BERResponse* i_response, unsigned char** o_buffer, int* o_length) const;

  // Values sent on the wire: anything the peer's types cannot hold becomes a neutral code.
  static int mapReturnCode(int i_returnCode);
  static int mapFailureReason(int i_failureReason);
  static int mapBiometricPosition(int i_position);

 private:
  std::map<int, std::string> m_formats;
};
