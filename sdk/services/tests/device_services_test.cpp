// LEDs, buzzer, transparent commands and containers on an open device of the fake Cablet.
#include <gtest/gtest.h>

#include "BDS_Binding.h"
#include "BDS_Halcore.h"
#include "BDS_ManufacturingContainer.h"
#include "halcore_test_support.h"

using fake_cablet::calls;

namespace {
// Opens device 0 of the fake scanner for each test, with the reserved services switched on, and
// compares the commands sent as hex text.
class Services : public testing::Test {
 protected:
  void SetUp() override {
    halcore_test::useShortWaits();
    fake_cablet::reset(halcore_test::smallScanner(SI_SLAP_TOOL));
    int l_handle = -1;
    ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, nullptr), RC_OK);
    g_i_reservedServices = 1;  // as with Forgeon bound
    // Drops whatever the open sent, so that the tests see only their own commands.
    fake_cablet::clearCalls();
  }
  void TearDown() override {
    BDS_CloseBiometricDevice(0);
    // The switch is a global, so it is put back for tests that run later in the same process.
    g_i_reservedServices = 0;
  }
  // Makes the device answer every command with the given status in byte 2. The responder's 0 means
  // that an answer arrived, whatever its status; -1 stands for a failed exchange.
  static void answerStatus(uint8_t i_status) {
    fake_cablet::setResponder([i_status](const std::vector<uint8_t>&, uint8_t* o_answer) {
      o_answer[2] = i_status;
      return 0;
    });
  }
  static std::vector<std::string> sent() { return calls(); }
};

// A frame is the identifier, the count of value bytes, then the values. For LED 12 in state 5
// (binary 0101) they are 0C, colour 01 and lighting 01.
TEST_F(Services, LedStatesAreCheckedThenSentAsColourAndLighting) {
  struct {
    unsigned m_led;
    unsigned m_state;
    int m_result;
    const char* m_frame;  // null: nothing sent
  } const l_cases[] = {
      {12, 5, RC_OK, "ilv 20 03 0C 01 01"},  // lit, colour 1
      {0, 0, RC_OK, "ilv 20 03 00 00 00"},   // off
      {14, 2, RC_OK, "ilv 20 03 0E 00 02"},  // second lit mode, colour 0
      {3, 10, RC_OK, "ilv 20 03 03 02 02"},  // second lit mode, colour 2
      {8, 9, RC_OK, "ilv 20 03 08 02 01"},
      {12, 4, RC_INVALID_LED_STATE, nullptr},  // off with a colour
      {12, 8, RC_INVALID_LED_STATE, nullptr},
      {12, 3, RC_INVALID_LED_STATE, nullptr},     // lighting 3
      {12, 13, RC_INVALID_LED_STATE, nullptr},    // colour 3
      {12, 0x11, RC_INVALID_LED_STATE, nullptr},  // bits above bit 3
      {12, 0x80000001u, RC_INVALID_LED_STATE, nullptr},
      {15, 5, RC_INVALID_LED_INDEX, nullptr},
      {0xFFFFFFFFu, 5, RC_INVALID_LED_INDEX, nullptr},
  };
  for (const auto& l_case : l_cases) {
    fake_cablet::clearCalls();
    EXPECT_EQ(BDS_SetLedState(0, l_case.m_led, l_case.m_state), l_case.m_result)
        << l_case.m_led << "/" << l_case.m_state;
    std::vector<std::string> l_expected;
    // Without a frame the expected list stays empty, so a refused case also proves that nothing
    // was sent.
    if (l_case.m_frame) l_expected.push_back(l_case.m_frame);
    EXPECT_EQ(sent(), l_expected) << l_case.m_led << "/" << l_case.m_state;
  }
}

// Both values go out as 16 bits, low byte first: 660 is 0x0294 and is sent as 94 02, 1000 is
// 0x03E8 and is sent as E8 03. The duration cases sit on both sides of the 1000 ms limit.
TEST_F(Services, BuzzerValuesAreCheckedThenSentLittleEndian) {
  struct {
    unsigned short m_frequency;
    unsigned short m_duration;
    int m_result;
    const char* m_frame;
  } const l_cases[] = {
      {660, 200, RC_OK, "ilv 21 04 94 02 C8 00"},
      {1, 1000, RC_OK, "ilv 21 04 01 00 E8 03"},
      {65535, 1, RC_OK, "ilv 21 04 FF FF 01 00"},
      {660, 1001, RC_INVALID_BUZZER_DURATION, nullptr},
      {660, 0, RC_INVALID_BUZZER_DURATION, nullptr},
      {0, 200, RC_INVALID_BUZZER_FREQUENCY, nullptr},
      {0, 0, RC_INVALID_BUZZER_FREQUENCY, nullptr},  // the frequency is checked first
  };
  for (const auto& l_case : l_cases) {
    fake_cablet::clearCalls();
    EXPECT_EQ(BDS_SetBuzzer(0, l_case.m_frequency, l_case.m_duration), l_case.m_result)
        << l_case.m_frequency << "/" << l_case.m_duration;
    std::vector<std::string> l_expected;
    if (l_case.m_frame) l_expected.push_back(l_case.m_frame);
    EXPECT_EQ(sent(), l_expected) << l_case.m_frequency << "/" << l_case.m_duration;
  }
}

// The two services treat the same status differently: the LED service folds it into one code, the
// buzzer service returns it as it came.
TEST_F(Services, DeviceAnswersReachTheCaller) {
  answerStatus(0x33);
  EXPECT_EQ(BDS_SetLedState(0, 1, 1), RC_INVALID_DEVICE_RESPONSE);
  EXPECT_EQ(BDS_SetBuzzer(0, 660, 200), 0x33);  // the device's status, unchanged
  // No answer at all (the exchange failed) is a failure too, not a success.
  fake_cablet::setResponder([](const std::vector<uint8_t>&, uint8_t*) { return -1; });
  EXPECT_EQ(BDS_SetLedState(0, 1, 1), RC_INVALID_DEVICE_RESPONSE);
  EXPECT_NE(BDS_SetBuzzer(0, 660, 200), RC_OK);
}

TEST_F(Services, PendingErrorComesBeforeLedArgumentsAndAfterBuzzerArguments) {
  BDS_DeviceSession& l_session = *BDS_GetDeviceSession(0);
  l_session.m_pendingError = IE_MEMORY_ERROR_10;
  // LED 15 does not exist either, so this result shows that the pending error is looked at before
  // the index.
  EXPECT_EQ(BDS_SetLedState(0, 15, 5), IE_MEMORY_ERROR_10);
  EXPECT_EQ(l_session.m_pendingError, 0);  // reported once
  l_session.m_pendingError = IE_MEMORY_ERROR_10;
  // The bad frequency returns before the error is taken, which is why the next call, with good
  // values, still reports it.
  EXPECT_EQ(BDS_SetBuzzer(0, 0, 200), RC_INVALID_BUZZER_FREQUENCY);
  EXPECT_EQ(BDS_SetBuzzer(0, 660, 200), IE_MEMORY_ERROR_10);
  EXPECT_TRUE(sent().empty());
}

// Covers handles outside the range, a device that the fixture did not open, and device 0 after its
// close.
TEST_F(Services, EveryServiceChecksItsHandleBeforeSending) {
  unsigned char l_request[8] = {0x60, 0};
  unsigned char l_answer[64];
  unsigned char l_data[4] = {};
  // Calls all five services with arguments that are valid apart from the handle, so a refusal can
  // only come from the handle check.
  const auto l_services = [&](int i_handle) {
    return std::vector<int>{BDS_SetLedState(i_handle, 1, 1), BDS_SetBuzzer(i_handle, 660, 200),
                            BDS_ExchangeTransparentCommand(i_handle, l_request, l_answer),
                            BDS_DeviceReadContainer(i_handle, 0, 4, l_data),
                            BDS_DeviceWriteContainer(i_handle, 0, 4, l_data)};
  };
  // One code per service in the list above; a service added there needs this count raised too.
  const std::vector<int> l_refused(5, RC_INVALID_DEVICE_HANDLE);
  for (int l_handle : {-1, 1, 8, 1000}) EXPECT_EQ(l_services(l_handle), l_refused) << l_handle;
  ASSERT_EQ(BDS_CloseBiometricDevice(0), RC_OK);
  // The close may send commands of its own, which must not count against the services.
  fake_cablet::clearCalls();
  EXPECT_EQ(l_services(0), l_refused);
  EXPECT_TRUE(sent().empty());
}

// With the switch off each reserved service must refuse; with it on, the same call must succeed,
// so the refusal came from the switch alone.
TEST_F(Services, ReservedServicesNeedForgeon) {
  unsigned char l_request[8] = {0x60, 0};
  unsigned char l_answer[64];
  unsigned char l_data[4] = {};
  BDS_EventRecord l_record;
  struct {
    const char* m_name;
    std::function<int(int)> m_call;
  } const l_services[] = {
      {"transparent",
       [&](int h) { return BDS_ExchangeTransparentCommand(h, l_request, l_answer); }},
      {"read", [&](int h) { return BDS_DeviceReadContainer(h, 0, 4, l_data); }},
      {"write", [&](int h) { return BDS_DeviceWriteContainer(h, 0, 4, l_data); }},
      {"statistics", [&](int h) { return BDS_GetCurrentStatistics(h, &l_record); }},
      {"log", [&](int) { return BDS_DefineLogParameters(nullptr, 0); }},
  };
  for (const auto& l_service : l_services) {
    g_i_reservedServices = 0;
    // Before any other check, also of the handle.
    EXPECT_EQ(l_service.m_call(0), ERROR_UNAVAILABLE_SERVICE) << l_service.m_name;
    // Handle 7 is not open, so a handle check made first would have given a different code.
    EXPECT_EQ(l_service.m_call(7), ERROR_UNAVAILABLE_SERVICE) << l_service.m_name;
    g_i_reservedServices = 1;
    EXPECT_EQ(l_service.m_call(0), RC_OK) << l_service.m_name;
  }
}

// The responder marks the first, the status and the last byte of a 64-byte answer, to show that
// the whole answer reaches the caller and that the status is also the return value.
TEST_F(Services, TransparentCommandPassesTheFrameAndReturnsTheStatus) {
  fake_cablet::setResponder([](const std::vector<uint8_t>& i_frame, uint8_t* o_answer) {
    o_answer[0] = i_frame[0];
    o_answer[2] = 0x42;
    o_answer[63] = 0x99;
    return 0;
  });
  // Exactly 2 + 3 bytes, the same frame the LED service sends for LED 12 in state 5.
  const unsigned char l_request[5] = {0x20, 3, 0x0C, 1, 1};
  unsigned char l_answer[64] = {};
  EXPECT_EQ(BDS_ExchangeTransparentCommand(0, l_request, l_answer), 0x42);
  EXPECT_EQ(sent(), std::vector<std::string>{"ilv 20 03 0C 01 01"});
  EXPECT_EQ(l_answer[0], 0x20);
  EXPECT_EQ(l_answer[63], 0x99);
}

// 130 bytes travel as pieces of 50, 50 and 30, hence three commands for the write.
TEST_F(Services, ContainersRoundTripAndRefuseLengthsBeyondSixteenBits) {
  std::vector<unsigned char> l_written(130);
  // Multiples of 7 cut to a byte do not repeat within 130 entries, so a piece stored at the wrong
  // offset would show.
  for (size_t i = 0; i < l_written.size(); i++) l_written[i] = static_cast<unsigned char>(i * 7);
  ASSERT_EQ(BDS_DeviceWriteContainer(0, 5, 130, l_written.data()), RC_OK);
  EXPECT_EQ(sent().size(), 3u);  // pieces of 50 bytes
  std::vector<unsigned char> l_read(130, 0xEE);
  ASSERT_EQ(BDS_DeviceReadContainer(0, 5, 130, l_read.data()), RC_OK);
  EXPECT_EQ(l_read, l_written);

  fake_cablet::clearCalls();
  // Cut to 16 bits, 65536 would turn into a length of 0 and appear to succeed, so the refusal has
  // to come before the cast.
  for (int l_length : {-1, 65536, 0x7FFFFFFF}) {
    EXPECT_NE(BDS_DeviceReadContainer(0, 5, l_length, l_read.data()), RC_OK) << l_length;
    EXPECT_NE(BDS_DeviceWriteContainer(0, 5, l_length, l_written.data()), RC_OK) << l_length;
  }
  EXPECT_NE(BDS_DeviceReadContainer(0, 5, 4, nullptr), RC_OK);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(BDS_DeviceReadContainer(0, 5, 0, nullptr), RC_OK);  // nothing to move
  // A container read returns the device's status unchanged, as the buzzer does.
  answerStatus(0x21);
  EXPECT_EQ(BDS_DeviceReadContainer(0, 5, 4, l_read.data()), 0x21);
}
}  // namespace
