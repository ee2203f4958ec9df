// The ILV exchange: what goes out, what comes back, and when nothing does.
#include "cablet_fixture.h"

#include <string.h>

#include "BDS_ReturnCodes.h"

namespace cablet_test {
namespace {

typedef std::vector<unsigned char> Bytes;

// A command buffer and how many of its bytes should reach the scanner.
struct FrameCase {
  Bytes m_command;
  size_t m_sent;  // the second byte + 2
};

TEST_F(CabletTest, ExchangeSendsLengthPlusTwoBytesAndCopiesTheAnswer) {
  auto l_scanner = plug(fastConfig());
  ASSERT_EQ(BDS_OpenAdministrationDeviceSession(0), 0);
  // In the second row the length byte is 3, so 3 + 2 = 5 of the seven bytes are sent. The last row
  // has length 0 and still sends its two header bytes.
  const FrameCase kCases[] = {
      {{0x32, 0x01, 0x01}, 3},
      {{0x20, 0x03, 0x0C, 0x01, 0x01, 0xEE, 0xEE}, 5},  // bytes past the frame stay home
      {{0x10, 0x04, 0x03, 0x00, 0x00, 0x32}, 6},
      {{0x30, 0x00}, 2},
  };
  for (const FrameCase& l_case : kCases) {
    // Each case expects exactly one recorded command, so whatever was recorded before it has to
    // go.
    l_scanner->clearRecords();
    unsigned char l_answer[64];
    memset(l_answer, 0x5A, sizeof(l_answer));
    EXPECT_EQ(BDS_ExchangeCommandWithBiometricDevice(0, l_case.m_command.data(), l_answer), 0);
    const auto l_sent = l_scanner->commands();
    ASSERT_EQ(l_sent.size(), 1u);
    EXPECT_EQ(l_sent[0],
              Bytes(l_case.m_command.begin(), l_case.m_command.begin() + (long)l_case.m_sent));
    // The answer repeats the command byte at index 0 and carries the status at index 2. With the
    // buffer preset to 0x5A, an answer that was never copied fails both checks.
    EXPECT_EQ(l_answer[0], l_case.m_command[0]);
    EXPECT_EQ(l_answer[2], 0) << "status of command " << (int)l_case.m_command[0];
  }
  unsigned char l_answer[64];
  // The data of a read answer starts at index 3, directly after the status.
  const unsigned char l_read[] = {0x10, 0x04, 0x03, 0x00, 0x00, 0x02};
  ASSERT_EQ(BDS_ExchangeCommandWithBiometricDevice(0, l_read, l_answer), 0);
  EXPECT_EQ(l_answer[3], 0x80) << "container 3 starts with the sensor identifier";
  EXPECT_EQ(l_answer[4], 0x01) << "then the layout";
}

// The result is 0 even when the scanner stays silent, so the return code alone does not prove an
// answer. A caller has to preset the buffer and check whether it changed.
TEST_F(CabletTest, ExchangeWithoutAnswerLeavesTheBufferAsPreset) {
  auto l_scanner = plug(fastConfig());
  ASSERT_EQ(BDS_OpenAdministrationDeviceSession(0), 0);
  l_scanner->dropAnswers(1);
  unsigned char l_answer[64];
  memset(l_answer, 0x5A, sizeof(l_answer));
  const unsigned char l_start[] = {0x30, 0x00};
  EXPECT_EQ(BDS_ExchangeCommandWithBiometricDevice(0, l_start, l_answer), 0);
  EXPECT_EQ(l_scanner->commands().size(), 1u) << "the frame went out";
  for (unsigned char l_byte : l_answer) ASSERT_EQ(l_byte, 0x5A);
}

// Such an index yields 0 and an untouched buffer, just like a missing answer.
TEST_F(CabletTest, ExchangeForAnIndexWithoutOpenDeviceSendsNothing) {
  auto l_scanner = plug(fastConfig());
  plug(fastConfig());
  ASSERT_EQ(BDS_OpenAdministrationDeviceSession(0), 0);
  l_scanner->clearRecords();
  // 8, -1 and 100 lie outside the device table; 1 is a valid index whose scanner is plugged but
  // was never opened.
  for (int l_index : {8, -1, 1, 100}) {
    unsigned char l_answer[64];
    memset(l_answer, 0xA5, sizeof(l_answer));
    const unsigned char l_start[] = {0x30, 0x00};
    EXPECT_EQ(BDS_ExchangeCommandWithBiometricDevice(l_index, l_start, l_answer), 0) << l_index;
    for (unsigned char l_byte : l_answer) ASSERT_EQ(l_byte, 0xA5) << l_index;
  }
  EXPECT_TRUE(l_scanner->commands().empty());
  // Covers the second scanner as well, where a command for index 1 would have arrived.
  for (const auto& l_other : dravik_emulator::scanners()) EXPECT_TRUE(l_other->commands().empty());
}

// The command mutex is shared between processes, so the holder is a real second process. While it
// is held nothing may be sent and the answer buffer has to stay as it was.
TEST_F(CabletTest, ExchangeTimesOutWhileAnotherProcessHoldsTheCommandMutex) {
  auto l_scanner = plug(fastConfig());
  ASSERT_EQ(BDS_OpenAdministrationDeviceSession(0), 0);
  CommandMutexHolder l_holder;
  ASSERT_TRUE(l_holder.hold());
  unsigned char l_answer[64];
  memset(l_answer, 0x11, sizeof(l_answer));
  const unsigned char l_start[] = {0x30, 0x00};
  EXPECT_EQ(BDS_ExchangeCommandWithBiometricDevice(0, l_start, l_answer), RC_END_ON_TIMEOUT);
  for (unsigned char l_b : l_answer) ASSERT_EQ(l_b, 0x11);
  EXPECT_TRUE(l_scanner->commands().empty());
  // initSession is not needed here: m_session is value-initialised, so its device index is already
  // 0, the open device. Start and stop report the held mutex as -1, unlike the exchange with its
  // timeout code.
  EXPECT_EQ(BDS_Start_Acquisiton(&m_session), -1);
  EXPECT_EQ(BDS_Stop_Acquisition(0), -1);
  // Returns only after the holder has ended, so the next exchange finds the mutex free.
  EXPECT_TRUE(l_holder.release());
  EXPECT_EQ(BDS_ExchangeCommandWithBiometricDevice(0, l_start, l_answer), 0) << "free again";
  EXPECT_EQ(l_answer[2], 0);
}

TEST_F(CabletTest, StatusQueriesAreConstant) {
  // The answer is 1 even for indices outside the table and with no scanner plugged, so it cannot
  // be used to detect a device.
  for (int l_index : {-1, 0, 7, 8}) EXPECT_EQ(BDS_GetPluggedStatus(l_index), 1);
  EXPECT_EQ(BDS_GetCabletStatus(), 2);
}

}  // namespace
}  // namespace cablet_test
