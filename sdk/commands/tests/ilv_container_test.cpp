// Containers move in 50-byte pieces.
#include <gtest/gtest.h>

#include "BDS_SDKCommands.h"
#include "halcore_test_support.h"

using fake_cablet::calls;

namespace {
std::vector<uint8_t> counting(size_t i_size) {
  std::vector<uint8_t> l_bytes(i_size);
  // Multiplying by 7 modulo 256 repeats no value within 256 bytes, so a piece stored at the wrong
  // offset shows up in the comparison.
  for (size_t i = 0; i < i_size; i++) l_bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  return l_bytes;
}

class IlvContainer : public testing::Test {
 protected:
  void SetUp() override {
    fake_cablet::Scanner l_scanner;
    l_scanner.m_containers[3] = counting(56);
    fake_cablet::reset(l_scanner);
  }
};

TEST_F(IlvContainer, ReadsInPiecesOfFifty) {
  std::vector<uint8_t> l_out(56, 0);
  EXPECT_EQ(BDS_ILV_ReadContainer(0, 3, 56, l_out.data()), 0);
  EXPECT_EQ(l_out, counting(56));
  // After the container number come the address, low byte first, and the count: 0x32 is 50 bytes
  // from address 0, then 6 bytes from address 50.
  const std::vector<std::string> l_expected = {"ilv 10 04 03 00 00 32", "ilv 10 04 03 32 00 06"};
  EXPECT_EQ(calls(), l_expected);
}

TEST_F(IlvContainer, FailedPieceStopsTheTransfer) {
  int l_pieces = 0;
  fake_cablet::setResponder([&](const std::vector<uint8_t>& i_frame, uint8_t* o_answer) {
    fake_cablet::modelAnswer(i_frame, o_answer);
    // Overwrites the status after the model has answered, so the second piece fails whatever the
    // model wrote.
    if (++l_pieces == 2) o_answer[2] = 0x44;
    return 0;
  });
  std::vector<uint8_t> l_out(120, 0);
  EXPECT_EQ(BDS_ILV_ReadContainer(0, 3, 120, l_out.data()), 0x44);
  EXPECT_EQ(calls().size(), 2u);
  std::vector<uint8_t> l_first = counting(56);
  EXPECT_TRUE(std::equal(l_out.begin(), l_out.begin() + 50, l_first.begin()));
  // Byte 50 would be the first of the failed piece; it keeps its initial 0.
  EXPECT_EQ(l_out[50], 0);
}

TEST_F(IlvContainer, WriteThenReadRoundTrips) {
  const std::vector<uint8_t> l_block = counting(173);
  EXPECT_EQ(BDS_ILV_WriteContainer(0, 5, 173, l_block.data()), 0);
  EXPECT_EQ(calls().size(), 4u);  // 50 + 50 + 50 + 23
  // Last piece: 0x1B is 27, four header bytes plus 23 of data, written at address 0x96, which is
  // 150. The recorded text leaves the data out.
  EXPECT_EQ(calls().back(), "ilv 11 1B 05 96 00 17");
  std::vector<uint8_t> l_out(173, 0);
  EXPECT_EQ(BDS_ILV_ReadContainer(0, 5, 173, l_out.data()), 0);
  EXPECT_EQ(l_out, l_block);
}

TEST_F(IlvContainer, EmptyTransferSendsNothing) {
  // Null buffers are enough here because a zero length leaves no piece to copy.
  EXPECT_EQ(BDS_ILV_ReadContainer(0, 3, 0, nullptr), 0);
  EXPECT_EQ(BDS_ILV_WriteContainer(0, 3, 0, nullptr), 0);
  EXPECT_TRUE(calls().empty());
}
}  // namespace
