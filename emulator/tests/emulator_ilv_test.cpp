// The command set of the emulated scanner.
#include "IlvEngine.h"

#include <gtest/gtest.h>

#include <vector>

namespace dravik_emulator {
namespace {

typedef std::vector<unsigned char> Bytes;

// A device with known contents: each container is filled with its own index, so an answer shows
// which one was read, and the event count has four different bytes so that their order shows.
IlvDevice device() {
  IlvDevice l_device;
  for (int l_c = 0; l_c < ILV_CONTAINER_COUNT; ++l_c)
    l_device.m_containers[l_c].assign((size_t)IlvContainerSize(l_c), (unsigned char)l_c);
  l_device.m_autotestReport = 0x0008;
  l_device.m_totalTime = 0x10;
  l_device.m_eventCount = 0x01020304;
  return l_device;
}

Bytes ask(IlvDevice& io_device, Bytes i_frame) {
  return IlvAnswer(io_device, i_frame.data(), (int)i_frame.size());
}

struct Case {
  const char* m_name;
  Bytes m_frame;
  Bytes m_answer;
};

// An answer is the identifier, the length of what follows, a status and any values. The length
// includes the status, so a four-byte counter gives 5.
TEST(IlvEngine, AnswersCarryIdentifierLengthStatusAndValues) {
  // The refused reads each break one limit: 50 + 7 = 57 runs past the 56 bytes of container 3, and
  // 62 data bytes would make a 65-byte answer. The mismatched write announces three bytes but
  // carries two.
  const Case kCases[] = {
      {"led", {0x20, 0x03, 0x0C, 0x01, 0x01}, {0x20, 1, 0}},
      {"led index 15", {0x20, 0x03, 0x0F, 0x01, 0x01}, {0x20, 1, ILV_STATUS_BAD_PARAMETER}},
      {"buzzer", {0x21, 0x04, 0x94, 0x02, 0xC8, 0x00}, {0x21, 1, 0}},
      {"read 3 of container 0", {0x10, 0x04, 0x00, 0x00, 0x00, 0x03}, {0x10, 4, 0, 0, 0, 0}},
      {"read past container 3",
       {0x10, 0x04, 0x03, 0x32, 0x00, 0x07},
       {0x10, 1, ILV_STATUS_BAD_ADDRESS}},
      {"read 62 bytes", {0x10, 0x04, 0x05, 0x00, 0x00, 62}, {0x10, 1, ILV_STATUS_BAD_PARAMETER}},
      {"read container 9", {0x10, 0x04, 0x09, 0x00, 0x00, 0x01}, {0x10, 1, ILV_STATUS_BAD_ADDRESS}},
      {"write length mismatch",
       {0x11, 0x06, 0x05, 0x00, 0x00, 0x03, 1, 2},
       {0x11, 1, ILV_STATUS_MALFORMED}},
      {"frame shorter than L", {0x30, 0x02}, {0x30, 1, ILV_STATUS_MALFORMED}},
      {"total time", {0x60, 0x00}, {0x60, 5, 0, 0x10, 0, 0, 0}},
      {"event count", {0x61, 0x00}, {0x61, 5, 0, 4, 3, 2, 1}},
      {"autotest", {0x70, 0x00}, {0x70, 3, 0, 0x08, 0x00}},
      {"mode 4", {0x32, 0x01, 0x04}, {0x32, 1, ILV_STATUS_BAD_PARAMETER}},
      {"unknown", {0x99, 0x00}, {0x99, 1, ILV_STATUS_UNKNOWN}},
  };
  for (const Case& l_case : kCases) {
    // A fresh device for each case, so that a start or a write cannot affect the cases after it.
    IlvDevice l_device = device();
    EXPECT_EQ(ask(l_device, l_case.m_frame), l_case.m_answer) << l_case.m_name;
  }
}

TEST(IlvEngine, WritesLandInTheContainerAndModesWaitForTheStreamToStop) {
  IlvDevice l_device = device();
  EXPECT_EQ(ask(l_device, {0x11, 0x07, 0x05, 0xB8, 0x34, 0x03, 0xAA, 0xBB, 0xCC}),
            (Bytes{0x11, 1, 0}));
  // Addresses travel low byte first, so B8 34 is 0x34B8 = 13496.
  EXPECT_EQ(l_device.m_containers[5][13496], 0xAA);  // address 0x34B8
  EXPECT_EQ(l_device.m_containers[5][13498], 0xCC);
  EXPECT_EQ(ask(l_device, {0x11, 0x05, 0x05, 0xBB, 0x34, 0x01, 0xEE}), (Bytes{0x11, 1, 0}))
      << "last byte";
  // 0x34BB is 13499, the last byte of a 13500-byte container; 0x34BC is one past it.
  EXPECT_EQ(ask(l_device, {0x11, 0x05, 0x05, 0xBC, 0x34, 0x01, 0xEE}),
            (Bytes{0x11, 1, ILV_STATUS_BAD_ADDRESS}));
  EXPECT_EQ(ask(l_device, {0x30, 0x00}), (Bytes{0x30, 1, 0}));
  EXPECT_TRUE(l_device.m_streaming);
  EXPECT_EQ(ask(l_device, {0x32, 0x01, 0x02}), (Bytes{0x32, 1, ILV_STATUS_STREAMING}));
  // A refused mode change must leave the old mode in place, not just report an error.
  EXPECT_EQ(l_device.m_deviceMode, 0);
  ask(l_device, {0x31, 0x00});
  EXPECT_EQ(ask(l_device, {0x32, 0x01, 0x02}), (Bytes{0x32, 1, 0}));
  EXPECT_EQ(l_device.m_deviceMode, 2);
  ask(l_device, {0x20, 0x03, 0x0C, 0x01, 0x02});
  // The last two parameters are packed into one value: 1 shifted left by 2, plus 2, gives 6 for
  // LED 12.
  EXPECT_EQ(l_device.m_ledState[12], (1 << 2) | 2);
}

}  // namespace
}  // namespace dravik_emulator
