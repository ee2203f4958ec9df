/*
 * Builds answers, serialises them and compares the result with exact bytes or with the text dump
 * of the independent pyasn1 reader. write copies the codec's buffer into a vector and frees it,
 * dumpOf passes that to the reader, and header and sampleLine compose the expected dump. The cases
 * cover the lists and the record, the conditions under which they are sent, codes outside their
 * range, and the inputs for which nothing is written.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "BERMessages.h"
#include "ber_oracle.h"

namespace {

const std::string kId = "0123abcd-0000-4000-8000-0123456789ab";

// Serialises an answer: the bytes, empty on failure.
Bytes write(const BERResponse& i_answer) {
  const BERMessages l_codec;
  // Starts as a non-null marker, so the check below proves that a failed write sets the buffer to
  // null.
  unsigned char* l_buffer = reinterpret_cast<unsigned char*>(0x1);
  int l_length = -1;
  const bool l_ok = l_codec.serialize(&i_answer, &l_buffer, &l_length);
  if (!l_ok) {
    EXPECT_EQ(l_buffer, nullptr);
    return Bytes();
  }
  Bytes l_bytes(l_buffer, l_buffer + l_length);
  // The codec hands the buffer over to the caller, who releases it with free().
  std::free(l_buffer);
  return l_bytes;
}

std::string dumpOf(const BERResponse& i_answer) {
  const Bytes l_bytes = write(i_answer);
  // This text matches no expected dump, so a failed write shows up as a plain mismatch.
  if (l_bytes.empty()) return "not written";
  return oracleDecode(l_bytes.data(), int(l_bytes.size()));
}

// The lines that open the dump of any answer written under kId. The defaults stand for a success
// without a failure reason.
std::string header(int i_returnCode = 1, int i_failureReason = 0) {
  return "messageType 1\nrequestId " + kId + "\nreturn " + std::to_string(i_returnCode) + " " +
         std::to_string(i_failureReason) + "\n";
}

// Eleven bytes with zeros among them: code that took the record for a C string would stop after
// three.
const Bytes kRecord = {'F', 'I', 'R', 0, '0', '1', '0', 0, 1, 2, 3};

BERResponse answerWithRecord() {
  BERResponse l_answer;
  l_answer.setRequestId(kId);
  l_answer.setData(kRecord.data(), int(kRecord.size()));
  return l_answer;
}

// Expects format 0. Since the checksum weighs each byte by its position, swapped bytes are noticed
// too: 1, 2 gives 5 but 2, 1 gives 4.
std::string sampleLine(const Bytes& i_record) {
  return "sample ISO_IEC_19794_4_2005 " + std::to_string(i_record.size()) + " " +
         std::to_string(weightedSum(i_record.data(), i_record.size())) + "\n";
}

TEST(BerSerialize, FailureAnswerIsTheSmallestDerMessage) {
  BERResponse l_answer;
  l_answer.setRequestId(kId);
  l_answer.setReturnCode(2);
  l_answer.setFailureReason(4);
  // The length 0x31 is 49: 3 for the message type, 2 + 36 for the identifier and 8 for the nested
  // sequence with return code 2 and reason 4. The whole message has 51 bytes.
  Bytes l_full = fromHex("30310201010424");
  l_full.insert(l_full.end(), kId.begin(), kId.end());
  const Bytes l_return = fromHex("3006020102020104");
  l_full.insert(l_full.end(), l_return.begin(), l_return.end());
  EXPECT_EQ(write(l_answer), l_full);
}

TEST(BerSerialize, FullAnswerReadsBackInDer) {
  BERResponse l_answer = answerWithRecord();
  static const char kLeft[] = "Move left";
  static const char kEmpty[] = "";
  // A null text and an empty one must stay distinct: the reader shows "-" for the first and "[]"
  // for the second.
  l_answer.setMessages({{2, 1, kLeft}, {0, 5, nullptr}, {14, 7, kEmpty}});
  l_answer.setQualities({{3, 87}, {0, -4}});
  // The extreme int values check that coordinates keep sign and width. The smallest is written as
  // a subtraction because 2147483648 does not fit in an int.
  l_answer.setBoundingBoxes({{0, 10, 20, 170, 420}, {13, -1, 2147483647, 0, -2147483647 - 1}});
  EXPECT_EQ(dumpOf(l_answer), header() + sampleLine(kRecord) +
                                  "feedback 3\n"
                                  "  message 2 1 [Move left]\n"
                                  "  message - 5 -\n"
                                  "  message 14 7 []\n"
                                  "quality 2\n"
                                  "  score 3 87\n"
                                  "  score - -4\n"
                                  "boxes 2\n"
                                  "  box 0 10 20 170 420\n"
                                  "  box 13 -1 2147483647 0 -2147483648\n"
                                  "der ok\n");
}

TEST(BerSerialize, PositionsOutsideTheFingerCodesTravelAsUnknown) {
  BERResponse l_answer = answerWithRecord();
  const int kPositions[] = {0, 1, 10, 11, 12, 13, 15, 16, 18, -1};
  std::string l_scores, l_boxes;
  for (int l_position : kPositions) {
    l_answer.getQualities().push_back({l_position, 50});
    l_answer.getBoundingBoxes().push_back({l_position, 1, 2, 3, 4});
    // Positions 1 to 10 and 13 to 15 pass unchanged. Others lose their value in a way that depends
    // on the list: 11 comes out as "-" in a score but as 0 in a box.
    const bool l_kept = (l_position >= 1 && l_position <= 10) ||
                        (l_position >= 13 && l_position <= 15);
    l_scores += "  score " + (l_kept ? std::to_string(l_position) : std::string("-")) + " 50\n";
    l_boxes += "  box " + std::to_string(l_kept ? l_position : 0) + " 1 2 3 4\n";
  }
  EXPECT_EQ(dumpOf(l_answer), header() + sampleLine(kRecord) + "quality 10\n" + l_scores +
                                  "boxes 10\n" + l_boxes + "der ok\n");
}

// The sample and the lists go out only with a success, a record and a known format.
TEST(BerSerialize, PayloadNeedsSuccessDataAndAKnownFormat) {
  // The last two members are the codes the reader must see. Codes outside their range are
  // replaced: return code 7 or -1 becomes 0, and reason 20 or -3 becomes 1. A success that carries
  // a reason, such as 1 with 11, is sent without the record.
  struct Case {
    const char* m_name;
    int m_returnCode;
    int m_failureReason;
    int m_format;
    bool m_data;
    int m_length;
    int m_sentReturn;
    int m_sentReason;
  } const kCases[] = {
      {"no data", 1, 0, 0, false, 11, 1, 0},
      {"zero length", 1, 0, 0, true, 0, 1, 0},
      {"negative length", 1, 0, 0, true, -5, 1, 0},
      {"format 3", 1, 0, 3, true, 11, 1, 0},
      {"format -1", 1, 0, -1, true, 11, 1, 0},
      {"failure", 2, 0, 0, true, 11, 2, 0},
      {"success with a reason", 1, 11, 0, true, 11, 1, 11},
      {"return code 7 sent as NotUsed", 7, 0, 0, true, 11, 0, 0},
      {"reason 20 sent as InternalError_Unknown", 1, 20, 0, true, 11, 1, 1},
      {"negative codes", -1, -3, 0, true, 11, 0, 1},
  };
  for (const Case& l_case : kCases) {
    SCOPED_TRACE(l_case.m_name);
    BERResponse l_answer;
    l_answer.setRequestId(kId);
    l_answer.setReturnCode(l_case.m_returnCode);
    l_answer.setFailureReason(l_case.m_failureReason);
    l_answer.setFormat(l_case.m_format);
    l_answer.setData(l_case.m_data ? kRecord.data() : nullptr, l_case.m_length);
    // All three lists are filled in every case, so a dump that ends right after the header shows
    // that they are withheld along with the record.
    l_answer.setMessages({{1, 0, "text"}});
    l_answer.setQualities({{1, 9}});
    l_answer.setBoundingBoxes({{1, 1, 1, 1, 1}});
    EXPECT_EQ(dumpOf(l_answer), header(l_case.m_sentReturn, l_case.m_sentReason) + "der ok\n");
  }
}

TEST(BerSerialize, FormatNamesFollowTheTable) {
  const char* const kNames[] = {"ISO_IEC_19794_4_2005", "ISO_IEC_19794_5_2005",
                                "ISO_IEC_19794_6_2005"};
  // The format number is the index into the table; 0 to 2 are the values that let a record go out.
  for (int l_format = 0; l_format < 3; ++l_format) {
    BERResponse l_answer = answerWithRecord();
    l_answer.setFormat(l_format);
    const std::string l_dump = dumpOf(l_answer);
    EXPECT_NE(l_dump.find(std::string("sample ") + kNames[l_format] + " 11 "), std::string::npos)
        << l_dump;
  }
}

// A full-size record needs the long length forms; the answer stays DER.
TEST(BerSerialize, LargeRecordKeepsEveryByte) {
  // 2400046 bytes, more than a two-byte length can express (65535), so the lengths take three
  // bytes.
  Bytes l_record(1600 * 1500 + 46);
  // The byte pattern repeats only every 256 positions, so a lost or shifted block changes the
  // checksum.
  for (size_t l_i = 0; l_i < l_record.size(); ++l_i)
    l_record[l_i] = static_cast<unsigned char>(l_i * 7 + 3);
  BERResponse l_answer;
  l_answer.setRequestId(kId);
  l_answer.setData(l_record.data(), int(l_record.size()));
  EXPECT_EQ(dumpOf(l_answer), header() + sampleLine(l_record) + "der ok\n");
}

TEST(BerSerialize, IdentifiersOtherThan36CharactersAreNotWritten) {
  for (const std::string& l_id :
       {std::string(), kId.substr(0, 35), kId + "x", std::string(1000, 'a')}) {
    SCOPED_TRACE(l_id.size());
    BERResponse l_answer;
    l_answer.setRequestId(l_id);
    EXPECT_TRUE(write(l_answer).empty());
  }
}

TEST(BerSerialize, NullArgumentsWriteNothing) {
  const BERMessages l_codec;
  BERResponse l_answer = answerWithRecord();
  // Null arguments are refused before anything is written, so the marker survives here, unlike in
  // write, where a failed serialisation sets the buffer to null.
  unsigned char* const kUntouched = reinterpret_cast<unsigned char*>(0x1);
  unsigned char* l_buffer = kUntouched;
  int l_length = -7;
  EXPECT_FALSE(l_codec.serialize(nullptr, &l_buffer, &l_length));
  EXPECT_FALSE(l_codec.serialize(&l_answer, nullptr, &l_length));
  EXPECT_FALSE(l_codec.serialize(&l_answer, &l_buffer, nullptr));
  EXPECT_EQ(l_buffer, kUntouched);
  EXPECT_EQ(l_length, -7);
}

// The codec's own error answers: undecodable bytes give 51 bytes on the wire; a refused
// request with a 35-byte identifier gives an answer that cannot be written at all.
TEST(BerSerialize, ErrorAnswersOfTheDecoder) {
  const BERMessages l_codec;
  const Bytes l_garbage = fromHex("0500");
  BERObject* l_object = nullptr;
  int l_consumed = 0;
  ASSERT_FALSE(
      l_codec.deserialize(l_garbage.data(), int(l_garbage.size()), &l_object, &l_consumed));
  std::unique_ptr<BERResponse> l_answer(dynamic_cast<BERResponse*>(l_object));
  ASSERT_NE(l_answer, nullptr);
  const Bytes l_bytes = write(*l_answer);
  ASSERT_EQ(l_bytes.size(), 51u);
  EXPECT_EQ(oracleDecode(l_bytes.data(), int(l_bytes.size())),
            "messageType 1\nrequestId " + l_answer->getRequestId() + "\nreturn 2 4\nder ok\n");

  Bytes l_request = fromHex("302b0201000201010423");
  l_request.insert(l_request.end(), kId.begin(), kId.begin() + 35);
  ASSERT_FALSE(
      l_codec.deserialize(l_request.data(), int(l_request.size()), &l_object, &l_consumed));
  // The second call has overwritten l_object, but the first answer was already owned by l_answer,
  // and reset deletes it now.
  l_answer.reset(dynamic_cast<BERResponse*>(l_object));
  ASSERT_NE(l_answer, nullptr);
  EXPECT_EQ(l_answer->getFailureReason(), 5);
  // The answer repeats the 35-character identifier, which the serialiser refuses.
  EXPECT_TRUE(write(*l_answer).empty());
}

}  // namespace
