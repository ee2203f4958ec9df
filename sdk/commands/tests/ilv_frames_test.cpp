// Frames and answers of the single-exchange builders.
#include <gtest/gtest.h>

#include "BDS_Devices.h"
#include "BDS_ReturnCodes.h"
#include "BDS_SDKCommands.h"
#include "halcore_test_support.h"

using fake_cablet::calls;

namespace {
class IlvFrames : public testing::Test {
 protected:
  void SetUp() override {
    halcore_test::useShortWaits();
    fake_cablet::reset(fake_cablet::Scanner());
  }
  // Answers every command with the given bytes from offset 2 on.
  void answerWith(std::vector<uint8_t> i_bytes) {
    // The bytes are captured by value because the responder runs after this function has returned,
    // when a reference to its parameter would dangle.
    fake_cablet::setResponder([i_bytes](const std::vector<uint8_t>&, uint8_t* o_answer) {
      for (size_t i = 0; i < i_bytes.size(); i++) o_answer[2 + i] = i_bytes[i];
      return 0;
    });
  }
  // The exchange fails (command mutex not obtained): no answer is written.
  void neverAnswer() {
    // Leaves the answer buffer alone, so what a builder reads back is the status it preset before
    // the exchange.
    fake_cablet::setResponder([](const std::vector<uint8_t>&, uint8_t*) { return -1; });
  }
};

TEST_F(IlvFrames, BuildersLayOutTheirFrames) {
  unsigned int l_value = 0;
  unsigned short l_report = 0;
  const unsigned char l_data[3] = {7, 8, 9};
  BDS_ILV_SetLedState(0, 11, 2, 1);
  BDS_ILV_SetBuzzer(0, 0x0A28, 0x01F4);
  BDS_ILV_SelectMode(0, 3);
  BDS_ILV_WriteData(0, 5, 0x1234, 3, l_data);
  BDS_ILV_GetTotalTime(0, &l_value);
  BDS_ILV_GetEventCount(0, &l_value);
  BDS_ILV_Autotest(0, &l_report);
  BDS_ILV_StartAcquisition(0);
  BDS_ILV_StopAcquisition(0);
  // The second byte of a frame counts what follows it. WriteData's 07 is four header bytes plus
  // three of data, which the recorded text omits; its address 0x1234 travels as 34 12, and the
  // buzzer's 0x01F4 as F4 01.
  const std::vector<std::string> l_expected = {"ilv 20 03 0B 02 01", "ilv 21 04 28 0A F4 01",
                                               "ilv 32 01 03",       "ilv 11 07 05 34 12 03",
                                               "ilv 60 00",          "ilv 61 00",
                                               "ilv 70 00",          "ilv 30 00",
                                               "ilv 31 00"};
  EXPECT_EQ(calls(), l_expected);
}

TEST_F(IlvFrames, AnswersAreUnpackedLittleEndian) {
  unsigned int l_value = 99;
  // The first byte lands at offset 2 as the status, the other four at offset 3 as the value: 0x10
  // is 16, and 16 shifted right by two is 4.
  answerWith({0, 0x10, 0, 0, 0});
  EXPECT_EQ(BDS_ILV_GetTotalTime(0, &l_value), 0);
  EXPECT_EQ(l_value, 4u);  // the scanner counts quarters
  answerWith({0, 0x78, 0x56, 0x34, 0x12});
  EXPECT_EQ(BDS_ILV_GetEventCount(0, &l_value), 0);
  EXPECT_EQ(l_value, 0x12345678u);
  unsigned short l_report = 0;
  // The low byte 0x08 comes first, then 0x01 moves up eight bits, which makes 0x0108.
  answerWith({0, 0x08, 0x01});
  EXPECT_EQ(BDS_ILV_Autotest(0, &l_report), 0);
  EXPECT_EQ(l_report, 0x0108);
}

TEST_F(IlvFrames, DeviceStatusLeavesOutputsUntouched) {
  unsigned int l_value = 99;
  unsigned short l_report = 77;
  // The answer carries both a failing status and plausible value bytes, so the 99 and 77 survive
  // only if the status is tested before anything is unpacked.
  answerWith({0x21, 0x10, 0, 0, 0});
  EXPECT_EQ(BDS_ILV_GetTotalTime(0, &l_value), 0x21);
  EXPECT_EQ(BDS_ILV_GetEventCount(0, &l_value), 0x21);
  EXPECT_EQ(BDS_ILV_Autotest(0, &l_report), 0x21);
  EXPECT_EQ(l_value, 99u);
  EXPECT_EQ(l_report, 77);
}

// Without an answer every builder reports a failing status: the presets of the acquisition
// commands and the self-test, a generic failure for the others.
TEST_F(IlvFrames, MissingAnswerReadsAsFailure) {
  neverAnswer();
  unsigned int l_value = 99;
  unsigned short l_report = 77;
  unsigned char l_byte = 0;
  // A successful start sets the flag to 0, so it begins at 1 here: finding 1 afterwards proves
  // that the failed start left it alone.
  BDS_GetProcessData(0)->m_standBy = 1;
  EXPECT_EQ(BDS_ILV_StartAcquisition(0), 0x5A);
  EXPECT_EQ(BDS_GetProcessData(0)->m_standBy, 1);
  // The mirror case: a successful stop sets the flag to 1, so it begins at 0.
  BDS_GetProcessData(0)->m_standBy = 0;
  EXPECT_EQ(BDS_ILV_StopAcquisition(0), 0xA5);
  EXPECT_EQ(BDS_GetProcessData(0)->m_standBy, 0);
  EXPECT_EQ(BDS_ILV_Autotest(0, &l_report), 0x2F);
  EXPECT_NE(BDS_ILV_SetLedState(0, 1, 0, 0), 0);
  EXPECT_NE(BDS_ILV_SetBuzzer(0, 1, 1), 0);
  EXPECT_NE(BDS_ILV_SelectMode(0, 1), 0);
  EXPECT_NE(BDS_ILV_WriteData(0, 5, 0, 1, &l_byte), 0);
  EXPECT_NE(BDS_ILV_GetTotalTime(0, &l_value), 0);
  EXPECT_NE(BDS_ILV_GetEventCount(0, &l_value), 0);
  EXPECT_EQ(BDS_ILV_ReadData(0, 3, 0, 1, &l_byte), -1);  // Cablet's own code
  EXPECT_EQ(l_value, 99u);
  EXPECT_EQ(l_report, 77);
}

// Starting from 0, the stop has to raise the flag and the start has to lower it again, so each
// check sees a real change and not a leftover value.
TEST_F(IlvFrames, AcquisitionCommandsSetStandBy) {
  BDS_GetProcessData(0)->m_standBy = 0;
  EXPECT_EQ(BDS_ILV_StopAcquisition(0), 0);
  EXPECT_EQ(BDS_GetProcessData(0)->m_standBy, 1);
  EXPECT_EQ(BDS_ILV_StartAcquisition(0), 0);
  EXPECT_EQ(BDS_GetProcessData(0)->m_standBy, 0);
}

TEST_F(IlvFrames, SelectModeStopsARunningStreamAndRetries) {
  int l_selects = 0;
  fake_cablet::setResponder([&](const std::vector<uint8_t>& i_frame, uint8_t* o_answer) {
    // The counter moves only on 0x32 frames, as the identifier is tested first. The first
    // SelectMode finds 0 and is told that the stream runs; the counter is then 1, so the next line
    // does not apply. The second SelectMode raises it to 2 and gets 0x13.
    if (i_frame[0] == 0x32 && l_selects++ == 0) o_answer[2] = ILV_STATUS_ACQUISITION_RUNNING;
    if (i_frame[0] == 0x32 && l_selects == 2) o_answer[2] = 0x13;
    return 0;
  });
  EXPECT_EQ(BDS_ILV_SelectMode(0, 2), 0x13);  // the second SelectMode's status
  // Refused select, stop, second select, start: the stream is started again even though the second
  // select failed with 0x13.
  const std::vector<std::string> l_expected = {"ilv 32 01 02", "ilv 31 00", "ilv 32 01 02",
                                               "ilv 30 00"};
  EXPECT_EQ(calls(), l_expected);
}

TEST_F(IlvFrames, CountsBeyondTheFrameAreRefusedUnsent) {
  unsigned char l_buffer[64] = {};
  // Values begin at offset 3 of a 64-byte answer, which leaves 61 to read. A write spends six
  // bytes on identifier, length, container, address and count, which leaves 58.
  EXPECT_EQ(BDS_ILV_ReadData(0, 3, 0, ILV_READ_DATA_MAX + 1, l_buffer), RC_INVALID_DEVICE_RESPONSE);
  EXPECT_EQ(BDS_ILV_WriteData(0, 3, 0, ILV_WRITE_DATA_MAX + 1, l_buffer),
            RC_INVALID_DEVICE_RESPONSE);
  EXPECT_EQ(BDS_ILV_ReadData(0, 3, 0, -1, l_buffer), RC_INVALID_DEVICE_RESPONSE);
  // Covers all three refusals above, the negative count included: none of them reached the
  // scanner.
  EXPECT_TRUE(calls().empty());
  // The limits themselves are accepted, so the largest legal counts are exactly 61 and 58.
  EXPECT_EQ(BDS_ILV_ReadData(0, 3, 0, ILV_READ_DATA_MAX, l_buffer), 0);
  EXPECT_EQ(BDS_ILV_WriteData(0, 3, 0, ILV_WRITE_DATA_MAX, l_buffer), 0);
}
}  // namespace
