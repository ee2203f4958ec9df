// What libhalcore.so says to the emulated scanner, as the scanner received it: the opens and
// their calibration, the LEDs switched off at the end of a capture and at the close.
#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>

#include "shipped_library_support.h"

using shipped_library::allLedsOff;

namespace {
std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> i_parts) {
  std::vector<std::string> l_all;
  for (const auto& l_part : i_parts) l_all.insert(l_all.end(), l_part.begin(), l_part.end());
  return l_all;
}

// ReadData frames of a whole container, in pieces of 50 bytes.
std::vector<std::string> containerRead(int i_container, int i_length) {
  std::vector<std::string> l_frames;
  for (int l_at = 0; l_at < i_length; l_at += 50) {
    char l_frame[32];
    snprintf(l_frame, sizeof(l_frame), "10 04 %02x %02x %02x %02x", i_container, l_at & 0xFF,
             l_at >> 8, std::min(50, i_length - l_at));
    l_frames.push_back(l_frame);
  }
  return l_frames;
}

// The enumeration's firmware version, the self-test and the manufacturing container.
const std::vector<std::string> g_v_startOfOpen =
    concat({{"10 04 00 00 00 03", "70 00"}, containerRead(3, 56)});
// The emulator's calibration block, the slap area's mode, the stream started.
const std::vector<std::string> g_v_manufacturedOpen =
    concat({g_v_startOfOpen, containerRead(5, 13500), {"32 01 01", "30 00"}});
const std::vector<std::string> g_v_notManufacturedOpen =
    concat({g_v_startOfOpen, {"32 01 00", "30 00"}});
const std::vector<std::string> g_v_close = shipped_library::closeCommands();

struct SensorCase {
  const char* m_name;
  const char* m_scanner;
  int m_openResult;
  std::vector<std::string> m_open;
};
void PrintTo(const SensorCase& i_case, std::ostream* o_stream) { *o_stream << i_case.m_name; }

class ShippedSequence : public testing::TestWithParam<SensorCase> {
 protected:
  shipped_library::Library m_library;
};

TEST_P(ShippedSequence, OpenAndClose) {
  const SensorCase& l_case = GetParam();
  ASSERT_TRUE(m_library.load(l_case.m_scanner)) << dlerror();
  auto l_open = SHIPPED_FUNCTION(m_library, BDS_OpenBiometricDevice);
  auto l_close = SHIPPED_FUNCTION(m_library, BDS_CloseBiometricDevice);
  ASSERT_TRUE(l_open && l_close);
  int l_handle = -1;
  ASSERT_EQ(l_open(0, &l_handle, nullptr), l_case.m_openResult);
  if (l_case.m_openResult != RC_OK) {
    // The failed open closed the device again.
    EXPECT_EQ(m_library.commands(), concat({l_case.m_open, g_v_close}));
    return;
  }
  EXPECT_EQ(m_library.commands(), l_case.m_open);
  const size_t l_opened = m_library.commands().size();
  EXPECT_EQ(l_close(l_handle), RC_OK);
  std::vector<std::string> l_commands = m_library.commands();
  EXPECT_EQ(
      std::vector<std::string>(l_commands.begin() + static_cast<long>(l_opened), l_commands.end()),
      g_v_close);
}

std::string caseName(const testing::TestParamInfo<SensorCase>& i_info) {
  return i_info.param.m_name;
}

INSTANTIATE_TEST_SUITE_P(
    Sensors, ShippedSequence,
    testing::Values(
        // The tool sensor: the calibration block is read, no calibration.
        SensorCase{"tool", "sensor = 0xC3", RC_OK, g_v_manufacturedOpen},
        // A blank container: nothing more is read, device mode 0, no calibration.
        SensorCase{"blank", "sensor = 0", RC_OK, g_v_notManufacturedOpen},
        // An unknown sensor fails its four calibration tries and is closed.
        SensorCase{"unknown", "sensor = 0x55", RC_UNCALIBRABLE_DEVICE, g_v_notManufacturedOpen}),
    caseName);

// Field sensors calibrate at open on full frames, which sends nothing.
INSTANTIATE_TEST_SUITE_P(
    CalibratedSensors, ShippedSequence,
    testing::Values(
        SensorCase{"clean", "sensor = 0x80", RC_OK, g_v_manufacturedOpen},
        // Something on the glass: the calibration keeps the stored reference, the open succeeds.
        SensorCase{"dirty", "sensor = 0x81\nscene = smudge 100000", RC_OK, g_v_manufacturedOpen}),
    caseName);

// A direct image of a scanner that is not manufactured (its raw frame): the capture ends with
// every LED switched off.
TEST(ShippedDirect, CaptureEndsWithEveryLedOff) {
  shipped_library::Library l_library;
  ASSERT_TRUE(l_library.load("sensor = 0")) << dlerror();
  auto l_open = SHIPPED_FUNCTION(l_library, BDS_OpenBiometricDevice);
  auto l_direct = SHIPPED_FUNCTION(l_library, BDS_GetDirectImage);
  auto l_free = SHIPPED_FUNCTION(l_library, BDS_FreeMemoryOfImage);
  auto l_close = SHIPPED_FUNCTION(l_library, BDS_CloseBiometricDevice);
  ASSERT_TRUE(l_open && l_direct && l_free && l_close);
  int l_handle = -1;
  ASSERT_EQ(l_open(0, &l_handle, nullptr), RC_OK);
  const size_t l_opened = l_library.commands().size();
  BDS_Image l_image = {};
  ASSERT_EQ(l_direct(l_handle, 10000, &l_image), RC_OK);
  EXPECT_EQ(l_image.m_width, 2000u);
  EXPECT_EQ(l_image.m_height, 3000u);
  l_free(&l_image);
  // The LEDs go off after the image is signalled ready: they may still be on their way.
  EXPECT_TRUE(l_library.waitForTail(l_opened, allLedsOff()));
  EXPECT_EQ(l_library.commands().size(), l_opened + allLedsOff().size());
  EXPECT_EQ(l_close(l_handle), RC_OK);
  EXPECT_TRUE(l_library.waitForTail(l_opened, concat({allLedsOff(), g_v_close})));
}
}  // namespace
