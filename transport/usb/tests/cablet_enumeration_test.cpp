// Enumeration and firmware bring-up against the emulated controller.
#include "cablet_fixture.h"

#include <string.h>

#include "BDS_UsbIds.h"

namespace cablet_test {
namespace {

using dravik_emulator::VendorRequest;
// Raw bytes as they cross the bus, compared as a whole so that a wrong length fails as well as a
// wrong value.
typedef std::vector<unsigned char> Bytes;

// One control transfer the controller should have seen. For a request of type 0x40, host to
// device, m_data is what was sent; for 0xC0, device to host, it is what the controller answered.
struct Expected {
  uint8_t m_type;
  uint8_t m_request;
  uint16_t m_value;
  Bytes m_data;
};

// Compares the full sequence, so an extra, missing or reordered request fails the test. There is
// no expected index because it has to be 0 in each request.
void expectRequests(const std::vector<VendorRequest>& i_seen,
                    const std::vector<Expected>& i_expected) {
  // Has to stop here on a mismatch, since the loop uses the length of i_seen to index i_expected.
  ASSERT_EQ(i_seen.size(), i_expected.size());
  for (size_t l_i = 0; l_i < i_seen.size(); ++l_i) {
    SCOPED_TRACE("request " + std::to_string(l_i));
    EXPECT_EQ(i_seen[l_i].m_requestType, i_expected[l_i].m_type);
    EXPECT_EQ(i_seen[l_i].m_request, i_expected[l_i].m_request);
    EXPECT_EQ(i_seen[l_i].m_value, i_expected[l_i].m_value);
    EXPECT_EQ(i_seen[l_i].m_index, 0);
    EXPECT_EQ(i_seen[l_i].m_data, i_expected[l_i].m_data);
  }
}

// The load of our firmware image: CPU held, the three records of the placeholder, CPU released.
std::vector<Expected> firmwareLoad() {
  // The order matters: code memory is written only between the 0x01 and the 0x00 at 0xE600, while
  // the CPU is held. The closing 0xA8 asks for the renumeration that lets the device return as the
  // scanner.
  return {{0x40, 0xA0, 0xE600, {0x01}},
          {0x40, 0xA0, 0x0000, {0x02, 0x00, 0x80}},
          {0x40, 0xA0, 0x0080, {0x75, 0x81, 0x60, 0x80, 0xFE}},
          {0x40, 0xA0, 0x0100, {'D', 'R', 'A', 'V', 'I', 'K', 'F', 'W', 0x02, 0x01, 0x00}},
          {0x40, 0xA0, 0xE600, {0x00}},
          {0x40, 0xA8, 0x0000, {}}};
}

// Follows the longest path: firmware load, EEPROM read, header write and a second renumeration,
// all within one enumeration call.
TEST_F(CabletTest, BlankControllerIsBroughtUpRenumeratedAndDescribed) {
  dravik_emulator::ScannerConfig l_config = fastConfig();
  l_config.m_blank = true;
  l_config.m_serial = "AB12-345";
  auto l_scanner = plug(l_config);
  EXPECT_FALSE(l_scanner->firmwareRunning());
  // Starts at a value the call cannot return as a count, so a count that was never written shows
  // up.
  int l_count = -1;
  BDS_BiometricDeviceDescriptor l_descriptors[8];
  // Filled with a non-zero pattern, because the later checks for cleared fields and closing zeros
  // could otherwise pass on memory that happened to be zero.
  memset(l_descriptors, 0x77, sizeof(l_descriptors));
  ASSERT_EQ(BDS_EnumerateBiometricDevices(&l_count, l_descriptors), 0);
  EXPECT_EQ(l_count, 1);
  std::vector<Expected> l_expected = firmwareLoad();
  // Eight bytes of 0xFF are the content of an erased EEPROM, and this answer is what allows the
  // header write that follows.
  l_expected.push_back({0xC0, 0xA2, 0, Bytes(8, 0xFF)});
  // Both identifiers go out low byte first, so a vendor of 0x1209 would become 0x09, 0x12.
  // Together with the leading 0xC0 and three zeros they fill the same eight bytes that were read.
  l_expected.push_back({0x40,
                        0xA2,
                        0,
                        {0xC0, SCANNER_VENDOR_ID & 0xFF, SCANNER_VENDOR_ID >> 8,
                         SCANNER_PRODUCT_ID & 0xFF, SCANNER_PRODUCT_ID >> 8, 0, 0, 0}});
  // A renumeration of its own after the header write, separate from the one that ends the firmware
  // load.
  l_expected.push_back({0x40, 0xA8, 0, {}});
  expectRequests(l_scanner->vendorRequests(), l_expected);
  EXPECT_TRUE(l_scanner->firmwareRunning());
  EXPECT_STREQ(l_descriptors[0].m_vendorName, "Talvex");
  EXPECT_STREQ(l_descriptors[0].m_deviceName, "Dravik");
  EXPECT_STREQ(l_descriptors[0].m_serialNumber, "AB12-345");
  EXPECT_EQ(l_descriptors[0].m_serialNumber[255], 0);
  EXPECT_EQ(l_descriptors[1].m_vendorName[0], 0) << "descriptors beyond the count are cleared";
  EXPECT_EQ(l_scanner->container(0)[0], 0x02) << "the loaded firmware's version";
  EXPECT_FALSE(BDS_Cypress_IsOpen(0)) << "nothing stays open";
}

// A failed read says nothing about what the EEPROM holds, so writing after it could overwrite a
// valid header. The enumeration still succeeds, because the firmware is already loaded by then.
TEST_F(CabletTest, BootHeaderIsWrittenOnlyAfterAWholeReadOfABlankEeprom) {
  dravik_emulator::ScannerConfig l_config = fastConfig();
  l_config.m_blank = true;
  auto l_scanner = plug(l_config);
  l_scanner->failEepromReads(1);
  int l_count = 0;
  BDS_BiometricDeviceDescriptor l_descriptors[8];
  ASSERT_EQ(BDS_EnumerateBiometricDevices(&l_count, l_descriptors), 0);
  std::vector<Expected> l_expected = firmwareLoad();
  l_expected.push_back({0xC0, 0xA2, 0, {}});  // refused: nothing written, no renumeration
  expectRequests(l_scanner->vendorRequests(), l_expected);
  // Looks at the memory itself in addition to the request list: the first header byte would have
  // been 0xC0.
  EXPECT_EQ(l_scanner->eeprom()[0], 0xFF);
}

// A firmware version the scanner reports, and whether enumeration has to load our image over it.
struct VersionCase {
  uint32_t m_version;
  bool m_brought;
};

TEST_F(CabletTest, OnlyAMissingOrOldVersionBringsTheDeviceUp) {
  // The limit lies between the two middle rows: 0x01FFFF is the last value that is replaced and
  // 0x020000 the first that is kept. A newer 0x030000 is not downgraded.
  const VersionCase kCases[] = {
      {0x010502, true}, {0x01FFFF, true}, {0x020000, false}, {0x030000, false}};
  for (const VersionCase& l_case : kCases) {
    SCOPED_TRACE(l_case.m_version);
    // Removes the scanner of the previous case; without it the count would grow and descriptor 0
    // would still describe the first one.
    dravik_emulator::resetBus();
    dravik_emulator::ScannerConfig l_config = fastConfig();
    l_config.m_firmwareVersion = l_case.m_version;
    auto l_scanner = plug(l_config);
    int l_count = 0;
    BDS_BiometricDeviceDescriptor l_descriptors[8];
    ASSERT_EQ(BDS_EnumerateBiometricDevices(&l_count, l_descriptors), 0);
    ASSERT_EQ(l_count, 1);
    if (l_case.m_brought) {
      // The EEPROM already names the scanner: no header write, no second renumeration.
      std::vector<Expected> l_expected = firmwareLoad();
      l_expected.push_back({0xC0,
                            0xA2,
                            0,
                            {0xC0, SCANNER_VENDOR_ID & 0xFF, SCANNER_VENDOR_ID >> 8,
                             SCANNER_PRODUCT_ID & 0xFF, SCANNER_PRODUCT_ID >> 8, 0, 0, 0}});
      expectRequests(l_scanner->vendorRequests(), l_expected);
    } else {
      // A current device gets no vendor request at all, not even the EEPROM read.
      EXPECT_TRUE(l_scanner->vendorRequests().empty());
    }
    // The serial number comes from the configuration's default and has to be the same whether or
    // not the device was brought up.
    EXPECT_STREQ(l_descriptors[0].m_serialNumber, "DRV100-000001");
  }
}

// Three ways of not learning the version: an error status in the answer to command 0x10 (0), no
// answer (1) and no command endpoints (2). Each counts as missing firmware.
TEST_F(CabletTest, FailedOrMissingVersionAnswerOrMissingEndpointBringsTheDeviceUp) {
  for (int l_fault = 0; l_fault < 3; ++l_fault) {
    SCOPED_TRACE(l_fault);
    dravik_emulator::resetBus();
    dravik_emulator::ScannerConfig l_config = fastConfig();
    // Endpoints belong to the configuration, so this fault is set before plugging; the other two
    // are armed on the plugged scanner.
    l_config.m_commandEndpoints = l_fault != 2;
    auto l_scanner = plug(l_config);
    if (l_fault == 0) l_scanner->setAnswerStatus(0x10, 0x05);
    if (l_fault == 1) l_scanner->dropAnswers(1);
    int l_count = 0;
    BDS_BiometricDeviceDescriptor l_descriptors[8];
    ASSERT_EQ(BDS_EnumerateBiometricDevices(&l_count, l_descriptors), 0);
    // Only a lower bound, since what follows the load is not the subject here. It also guards the
    // access to element 0 below.
    ASSERT_GE(l_scanner->vendorRequests().size(), firmwareLoad().size());
    EXPECT_EQ(l_scanner->vendorRequests()[0].m_request, 0xA0);
  }
}

// A device lost during its bring-up ends the enumeration with -1, but the count has already been
// set to both devices.
TEST_F(CabletTest, DeviceThatDoesNotComeBackFailsTheEnumeration) {
  dravik_emulator::ScannerConfig l_config = fastConfig();
  l_config.m_blank = true;
  // Ten minutes, far longer than the waits that the fixture has scaled down, so the device is
  // given up long before it would return.
  l_config.m_renumerationDelayMs = 600000;
  plug(l_config);
  plug(fastConfig());
  int l_count = 0;
  BDS_BiometricDeviceDescriptor l_descriptors[8];
  EXPECT_EQ(BDS_EnumerateBiometricDevices(&l_count, l_descriptors), -1);
  EXPECT_EQ(l_count, 2);
  EXPECT_EQ(dravik_emulator::scanners()[1]->commands().size(), 0u)
      << "the devices after it are left";
}

// The caller's array has eight elements, so a ninth device must not be described. Serials S0 to S8
// show which one is dropped: S7 is in the last element, so S8 is left out.
TEST_F(CabletTest, AtMostEightDevicesAreCounted) {
  for (int l_i = 0; l_i < 9; ++l_i) {
    dravik_emulator::ScannerConfig l_config = fastConfig();
    l_config.m_serial = "S" + std::to_string(l_i);
    plug(l_config);
  }
  int l_count = 0;
  BDS_BiometricDeviceDescriptor l_descriptors[8];
  ASSERT_EQ(BDS_EnumerateBiometricDevices(&l_count, l_descriptors), 0);
  EXPECT_EQ(l_count, 8);
  EXPECT_STREQ(l_descriptors[7].m_serialNumber, "S7");
}

TEST_F(CabletTest, LongDeviceStringsAreBounded) {
  dravik_emulator::ScannerConfig l_config = fastConfig();
  // Longer than the 256-byte field: 255 characters are kept and the last byte remains for the
  // closing zero.
  l_config.m_serial = std::string(400, 'x');
  plug(l_config);
  int l_count = 0;
  BDS_BiometricDeviceDescriptor l_descriptors[8];
  ASSERT_EQ(BDS_EnumerateBiometricDevices(&l_count, l_descriptors), 0);
  EXPECT_EQ(strlen(l_descriptors[0].m_serialNumber), 255u);
  EXPECT_STREQ(l_descriptors[0].m_vendorName, "Talvex") << "the neighbouring field is intact";
}

}  // namespace
}  // namespace cablet_test
