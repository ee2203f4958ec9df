/*
 * Feeds hand-built and pyasn1-written requests to the decoder and checks what comes back. An
 * accepted message gives a request with its code, identifier and consumed byte count; a refused
 * one gives an answer with return code 2 and failure reason 4 or 5; unusable arguments leave the
 * out-parameters as they were. The tests mostly go through decode, which takes ownership of the
 * object, and then view it through asRequest or asAnswer, which give null for the other type.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BERMessages.h"
#include "ber_oracle.h"

namespace {

const std::string kId = "0123abcd-0000-4000-8000-0123456789ab";

// The left operand is a copy, so a shared request can be extended without changing it. This
// overload appends the characters of an identifier as raw bytes.
Bytes operator+(Bytes i_left, const std::string& i_text) {
  i_left.insert(i_left.end(), i_text.begin(), i_text.end());
  return i_left;
}

Bytes operator+(Bytes i_left, const Bytes& i_right) {
  i_left.insert(i_left.end(), i_right.begin(), i_right.end());
  return i_left;
}

// The smallest GetFrame (code 1) or GetSample (code 0) request, in DER.
Bytes request(int i_code, const std::string& i_id = kId) {
  // The length 0x2c is 44: 3 + 3 bytes for the INTEGERs, 2 for the string header and 36 for the
  // identifier; with its own 2-byte header the message has 46 bytes. Both lengths are fixed, so
  // i_id must have 36 characters for the message to be consistent.
  Bytes l_bytes = fromHex("302c020100020100") + Bytes{0x04, 0x24} + i_id;
  // Index 7 is the value byte of the second INTEGER, the request code; index 4 is that of the
  // first, the message type.
  l_bytes[7] = static_cast<unsigned char>(i_code);
  return l_bytes;
}

Bytes frameRequest() { return request(1); }

// Five groups of 8, 4, 4, 4 and 12 lower-case hexadecimal digits.
bool isFreshId(const std::string& i_id) {
  if (i_id.size() != 36) return false;
  for (size_t l_i = 0; l_i < i_id.size(); ++l_i) {
    // Each hyphen sits after its group: 8, then 8 + 5 = 13, 18 and 23.
    const bool l_hyphen = l_i == 8 || l_i == 13 || l_i == 18 || l_i == 23;
    const char l_c = i_id[l_i];
    if (l_hyphen ? l_c != '-' : !((l_c >= '0' && l_c <= '9') || (l_c >= 'a' && l_c <= 'f')))
      return false;
  }
  return true;
}

// The result of one decode call. The count starts at -1, which no test accepts, so a decoder that
// leaves it unwritten is noticed.
struct Decoded {
  bool m_valid = false;
  int m_consumed = -1;
  std::unique_ptr<BERObject> m_object;
};

// Decodes the message that starts at i_offset, which must lie within the bytes. The consumed count
// is relative to that offset: the second message of a block reports 46, not 92.
Decoded decode(const Bytes& i_bytes, size_t i_offset = 0) {
  Decoded l_result;
  BERObject* l_object = nullptr;
  const BERMessages l_codec;
  l_result.m_valid = l_codec.deserialize(i_bytes.data() + i_offset, int(i_bytes.size() - i_offset),
                                         &l_object, &l_result.m_consumed);
  // Taken over whatever the verdict, since a refusal also hands back an object that must be
  // deleted.
  l_result.m_object.reset(l_object);
  return l_result;
}

const BERRequest* asRequest(const Decoded& i_decoded) {
  return dynamic_cast<const BERRequest*>(i_decoded.m_object.get());
}

const BERResponse* asAnswer(const Decoded& i_decoded) {
  return dynamic_cast<const BERResponse*>(i_decoded.m_object.get());
}

TEST(BerDeserialize, SmallestRequestsDecodeWithTheirCodeAndIdentifier) {
  for (int l_code : {0, 1}) {
    const Bytes l_bytes = request(l_code);
    ASSERT_EQ(l_bytes.size(), 46u);
    const Decoded l_decoded = decode(l_bytes);
    ASSERT_TRUE(l_decoded.m_valid);
    const BERRequest* l_request = asRequest(l_decoded);
    ASSERT_NE(l_request, nullptr);
    EXPECT_EQ(l_request->getType(), 0);
    EXPECT_EQ(l_request->getRequestCode(), l_code);
    EXPECT_EQ(l_request->getRequestId(), kId);
    EXPECT_EQ(l_decoded.m_consumed, 46);
  }
}

TEST(BerDeserialize, RequestsBackToBackAreTakenOneAtATime) {
  const std::string l_secondId = "ffffffff-1111-4222-8333-444444444444";
  // The block holds 138 bytes. The decoder has to stop at the end of the first message and report
  // 46, which is where the caller starts the next call.
  const Bytes l_block = frameRequest() + request(0, l_secondId) + frameRequest();
  const Decoded l_first = decode(l_block);
  ASSERT_TRUE(l_first.m_valid);
  EXPECT_EQ(l_first.m_consumed, 46);
  EXPECT_EQ(asRequest(l_first)->getRequestCode(), 1);

  const Decoded l_second = decode(l_block, 46);
  ASSERT_TRUE(l_second.m_valid);
  EXPECT_EQ(l_second.m_consumed, 46);
  EXPECT_EQ(asRequest(l_second)->getRequestCode(), 0);
  EXPECT_EQ(asRequest(l_second)->getRequestId(), l_secondId);
}

// Refusals: 4 (BER error) answers under a fresh identifier, 5 (parameter value invalid)
// under the identifier received.
struct Refusal {
  const char* m_name;
  Bytes m_bytes;
  int m_failureReason;
  std::string m_answerId;  // empty: a fresh identifier
};

Bytes withByte(Bytes i_bytes, size_t i_index, unsigned char i_value) {
  i_bytes[i_index] = i_value;
  return i_bytes;
}

std::vector<Refusal> refusals() {
  const Bytes l_frame = frameRequest();
  const std::string l_id35 = kId.substr(0, 35), l_id37 = kId + "0", l_idLong(70000, 'z');
  // Reason 5 goes with messages that decode but hold a value outside its constraint, reason 4 with
  // bytes that cannot be decoded as a request. Where a member changes size the lengths are
  // adjusted, so only the named defect is tested: the 70000-byte identifier has length 0x011170,
  // and the sequence 0x01117b = 70011 adds two 3-byte INTEGERs and a 5-byte string header.
  // Likewise the added member raises 0x2c by 3 to 0x2f.
  return {
      {"answer type", withByte(l_frame, 4, 1), 5, kId},
      {"request code 2", withByte(l_frame, 7, 2), 5, kId},
      {"negative request code", withByte(l_frame, 7, 0xff), 5, kId},
      {"35-byte identifier", fromHex("302b020100020101") + Bytes{0x04, 35} + l_id35, 5, l_id35},
      {"37-byte identifier", fromHex("302d020100020101") + Bytes{0x04, 37} + l_id37, 5, l_id37},
      {"70000-byte identifier", fromHex("308301117b0201000201010483011170") + l_idLong, 5,
       l_idLong},
      {"empty identifier", fromHex("3008020100020101") + fromHex("0400"), 5, ""},
      {"cut after 20 bytes", Bytes(l_frame.begin(), l_frame.begin() + 20), 4, ""},
      {"only the first byte", Bytes{0x30}, 4, ""},
      {"SET instead of SEQUENCE", withByte(l_frame, 0, 0x31), 4, ""},
      {"identifier tagged INTEGER", withByte(l_frame, 8, 0x02), 4, ""},
      {"members out of order", fromHex("302c020100") + Bytes{0x04, 0x24} + kId + fromHex("020101"),
       4, ""},
      {"member missing", fromHex("3006020100020101"), 4, ""},
      {"member added", withByte(l_frame, 1, 0x2f) + fromHex("020105"), 4, ""},
      {"empty sequence", fromHex("3000"), 4, ""},
      {"code wider than 32 bits", fromHex("3030020100020501ffffffff") + Bytes{0x04, 0x24} + kId, 4,
       ""},
      {"code wider than 64 bits",
       fromHex("30340201000209010000000000000000") + Bytes{0x04, 0x24} + kId, 4, ""},
      {"length beyond the block", fromHex("30847ffffff0020100"), 4, ""},
      {"identifier length beyond the message", withByte(l_frame, 9, 0x7f), 4, ""},
  };
}

TEST(BerDeserialize, RefusedBytesGetTheirErrorAnswer) {
  for (const Refusal& l_case : refusals()) {
    SCOPED_TRACE(l_case.m_name);
    const Decoded l_decoded = decode(l_case.m_bytes);
    EXPECT_FALSE(l_decoded.m_valid);
    const BERResponse* l_answer = asAnswer(l_decoded);
    ASSERT_NE(l_answer, nullptr);
    EXPECT_EQ(l_answer->getType(), 1);
    EXPECT_EQ(l_answer->getReturnCode(), 2);
    EXPECT_EQ(l_answer->getFailureReason(), l_case.m_failureReason);
    // Under reason 4 the identifier is newly made, so only its shape can be checked. Under reason
    // 5 it must equal the one received, even at 35, 37 or 70000 bytes.
    if (l_case.m_failureReason == 4) {
      EXPECT_TRUE(isFreshId(l_answer->getRequestId())) << l_answer->getRequestId();
    } else {
      EXPECT_EQ(l_answer->getRequestId(), l_case.m_answerId);
    }
    EXPECT_GE(l_decoded.m_consumed, 0);
    EXPECT_LE(l_decoded.m_consumed, int(l_case.m_bytes.size()));
    EXPECT_EQ(l_answer->getData(), nullptr);
  }
}

TEST(BerDeserialize, FreshIdentifiersDiffer) {
  const Bytes l_garbage = fromHex("31");
  // Both decoded results are temporaries that live until the end of the full expression, so the
  // identifiers can still be compared.
  EXPECT_NE(asAnswer(decode(l_garbage))->getRequestId(),
            asAnswer(decode(l_garbage))->getRequestId());
}

TEST(BerDeserialize, UnusableArgumentsWriteNothing) {
  const BERMessages l_codec;
  const Bytes l_frame = frameRequest();
  // A marker address that is never dereferenced. Any write by the decoder, even of null, would
  // change it; the -7 below does the same for the count.
  BERObject* const kUntouched = reinterpret_cast<BERObject*>(0x1);
  struct Case {
    const char* m_name;
    const unsigned char* m_data;
    int m_length;
    // False passes null for that out-parameter. The other one must then stay unwritten too.
    bool m_object;
    bool m_count;
  } const kCases[] = {
      {"null bytes", nullptr, 46, true, true},
      {"empty block", l_frame.data(), 0, true, true},
      {"negative length", l_frame.data(), -46, true, true},
      {"no object out-parameter", l_frame.data(), 46, false, true},
      {"no count out-parameter", l_frame.data(), 46, true, false},
  };
  for (const Case& l_case : kCases) {
    SCOPED_TRACE(l_case.m_name);
    BERObject* l_object = kUntouched;
    int l_consumed = -7;
    EXPECT_FALSE(l_codec.deserialize(l_case.m_data, l_case.m_length,
                                     l_case.m_object ? &l_object : nullptr,
                                     l_case.m_count ? &l_consumed : nullptr));
    EXPECT_EQ(l_object, kUntouched);
    EXPECT_EQ(l_consumed, -7);
  }
}

// pyasn1 writes the requests: indefinite lengths, constructed identifiers, long-form lengths.
TEST(BerDeserialize, RequestsInOtherBerEncodings) {
  const auto l_requests = oracleRequests();
  // Without this check a script that printed nothing would let the loop pass with no case run.
  ASSERT_GE(l_requests.size(), 8u);
  for (const auto& l_entry : l_requests) {
    const std::string& l_name = l_entry.first;
    SCOPED_TRACE(l_name);
    const Decoded l_decoded = decode(l_entry.second);
    // The name carries the expectation: the digits after the 8 characters of "_refused" are the
    // failure reason, so a name ending in "_refused4" expects 4. Accepted names ending in "_frame"
    // expect code 1, the others 0.
    const size_t l_refused = l_name.find("_refused");
    if (l_refused == std::string::npos) {
      ASSERT_TRUE(l_decoded.m_valid);
      EXPECT_EQ(l_decoded.m_consumed, int(l_entry.second.size()));
      const bool l_frame = l_name.size() >= 6 &&
                           l_name.compare(l_name.size() - 6, 6, "_frame") == 0;
      EXPECT_EQ(asRequest(l_decoded)->getRequestCode(), l_frame ? 1 : 0);
      EXPECT_EQ(asRequest(l_decoded)->getRequestId(), kId);
    } else {
      ASSERT_FALSE(l_decoded.m_valid);
      ASSERT_NE(asAnswer(l_decoded), nullptr);
      EXPECT_EQ(asAnswer(l_decoded)->getFailureReason(), std::stoi(l_name.substr(l_refused + 8)));
    }
  }
}

// A request nested far deeper than any valid one stops at the decoder's stack limit.
TEST(BerDeserialize, DeepNestingIsRefusedNotFollowed) {
  // An indefinite-length sequence with valid type and code, followed by 100000 constructed OCTET
  // STRINGs (0x24) of indefinite length (0x80), each opened inside the last and never closed.
  Bytes l_bytes = fromHex("3080020100020101");
  for (int l_i = 0; l_i < 100000; ++l_i) {
    l_bytes.push_back(0x24);
    l_bytes.push_back(0x80);
  }
  const Decoded l_decoded = decode(l_bytes);
  EXPECT_FALSE(l_decoded.m_valid);
  ASSERT_NE(asAnswer(l_decoded), nullptr);
  EXPECT_EQ(asAnswer(l_decoded)->getFailureReason(), 4);
}

}  // namespace
