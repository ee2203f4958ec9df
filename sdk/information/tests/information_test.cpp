// The information getters: serial-number split, static words, device counters, image sizes.
#include <gtest/gtest.h>

#include <string.h>

#include "BDS_Binding.h"
#include "BDS_Halcore.h"
#include "BDS_ManufacturingContainer.h"
#include "BDS_SDKInformation.h"
#include "halcore_test_support.h"

namespace {
// The names start as "Vendor" and "Scanner" so that a test can see whether the split replaced
// them. i_serial must be shorter than 256 characters, as strcpy doesn't check the field's size.
BDS_BiometricDeviceDescriptor descriptor(const char* i_serial) {
  BDS_BiometricDeviceDescriptor l_descriptor;
  memset(&l_descriptor, 0, sizeof(l_descriptor));
  strcpy(l_descriptor.m_vendorName, "Vendor");
  strcpy(l_descriptor.m_deviceName, "Scanner");
  strcpy(l_descriptor.m_serialNumber, i_serial);
  return l_descriptor;
}

TEST(SerialNumber, SplitsAtTheFirstHyphen) {
  struct {
    const char* m_serial;
    int m_result;
    const char* m_model;  // vendor and device name after the split
    const char* m_rest;
  } const l_cases[] = {
      {"AB12-345", RC_OK, "AB12", "345"},
      {"AB12-34-5", RC_OK, "AB12", "34-5"},
      {"AB12-", RC_OK, "AB12", ""},
      {"AB12", RC_OK, "AB12", ""},  // no '-': an empty serial part
      {"-345", RC_DEVICE_NOT_MANUFACTURED, "Vendor", "-345"},
      {"", RC_DEVICE_NOT_MANUFACTURED, "Vendor", ""},
  };
  for (const auto& l_case : l_cases) {
    BDS_BiometricDeviceDescriptor l_descriptor = descriptor(l_case.m_serial);
    EXPECT_EQ(BDS_SplitSerialNumber(&l_descriptor), l_case.m_result) << l_case.m_serial;
    EXPECT_STREQ(l_descriptor.m_vendorName, l_case.m_model) << l_case.m_serial;
    // A refused split leaves both names alone, but m_model holds only the vendor's, so the device
    // name is checked against its own starting text.
    EXPECT_STREQ(l_descriptor.m_deviceName, l_case.m_result == RC_OK ? l_case.m_model : "Scanner")
        << l_case.m_serial;
    EXPECT_STREQ(l_descriptor.m_serialNumber, l_case.m_rest) << l_case.m_serial;
  }
}

TEST(SerialNumber, UnterminatedFieldStaysWithinTheDescriptor) {
  BDS_BiometricDeviceDescriptor l_descriptor = descriptor("");
  // Fills all 256 bytes, leaving no terminator in the field; the model is then cut to 255
  // characters.
  memset(l_descriptor.m_serialNumber, 'S', sizeof(l_descriptor.m_serialNumber));
  EXPECT_EQ(BDS_SplitSerialNumber(&l_descriptor), RC_OK);
  EXPECT_EQ(strlen(l_descriptor.m_vendorName), sizeof(l_descriptor.m_vendorName) - 1);
  EXPECT_EQ(l_descriptor.m_serialNumber[0], '\0');

  // The first split emptied the serial field, so it is filled again.
  memset(l_descriptor.m_serialNumber, 'S', sizeof(l_descriptor.m_serialNumber));
  // With the hyphen in the last byte the model is exactly 255 characters, which fits without a
  // cut, and nothing is left for the serial part.
  l_descriptor.m_serialNumber[255] = '-';
  EXPECT_EQ(BDS_SplitSerialNumber(&l_descriptor), RC_OK);
  EXPECT_EQ(strlen(l_descriptor.m_deviceName), 255u);
  EXPECT_EQ(l_descriptor.m_serialNumber[0], '\0');
}

class Information : public testing::Test {
 protected:
  void SetUp() override {
    halcore_test::useShortWaits();
    fake_cablet::Scanner l_scanner = halcore_test::smallScanner(SI_SLAP_TOOL);
    // Area 1 output 1600 x 1500, area 3 output 800 x 750.
    std::vector<uint8_t>& l_container = l_scanner.m_containers[3];
    // Stores the low byte first: 1600 is 0x0640 and becomes 0x40, 0x06.
    const auto l_put = [&](size_t i_offset, uint16_t i_value) {
      l_container[i_offset] = i_value & 0xFF;
      l_container[i_offset + 1] = i_value >> 8;
    };
    // The two areas start at bytes 12 and 44, each with its width 4 bytes in and its height 6
    // bytes in.
    l_put(12 + 4, 1600);
    l_put(12 + 6, 1500);
    l_put(44 + 4, 800);
    l_put(44 + 6, 750);
    // The bytes the getter keeps (0, 1, 2 and 8) differ from the filler 9, so a wrong index would
    // show.
    l_scanner.m_containers[0] = {3, 1, 4, 9, 9, 9, 9, 9, 0x77, 9};
    fake_cablet::reset(l_scanner);
  }
  // Some tests open the device normally and one opens it for administration, so both closes are
  // tried and their results ignored. The reserved-services flag is global and would otherwise
  // carry over into the next test.
  void TearDown() override {
    BDS_CloseBiometricDevice(0);
    BDS_CloseAdministrationDevice(0);
    g_i_reservedServices = 0;
  }
};

TEST_F(Information, DescriptorIsSplitOnlyWithReservedServices) {
  int l_handle = -1;
  ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, nullptr), RC_OK);
  // Replaced after the open, so that the getter works on a known serial number.
  BDS_GetDeviceSession(0)->m_descriptor = descriptor("AB12-345");
  BDS_BiometricDeviceDescriptor l_out;
  g_i_reservedServices = 0;
  ASSERT_EQ(BDS_GetBiometricDeviceDescriptor(0, &l_out), RC_OK);
  // Compares the whole record, since without reserved services the copy must be unchanged in every
  // byte.
  EXPECT_EQ(memcmp(&l_out, &BDS_GetDeviceSession(0)->m_descriptor, sizeof(l_out)), 0);
  g_i_reservedServices = 1;
  ASSERT_EQ(BDS_GetBiometricDeviceDescriptor(0, &l_out), RC_OK);
  EXPECT_STREQ(l_out.m_vendorName, "AB12");
  EXPECT_STREQ(l_out.m_serialNumber, "345");
  for (int l_index : {-1, 1, 8})
    EXPECT_EQ(BDS_GetBiometricDeviceDescriptor(l_index, &l_out), RC_INVALID_DEVICE_INDEX);
}

TEST_F(Information, ImageSizesComeFromTheOutputAreas) {
  int l_handle = -1;
  ASSERT_EQ(BDS_OpenBiometricDevice(0, &l_handle, nullptr), RC_OK);
  BDS_GetProcessData(0)->m_settings.m_directSamplingMode = 4;
  BDS_ImageSizeInformations l_sizes;
  // The fill pattern makes words the getter doesn't write recognisable: 4 and 5 must still hold it
  // afterwards.
  memset(&l_sizes, 0xAB, sizeof(l_sizes));
  ASSERT_EQ(BDS_GetImageSizeInformations(0, &l_sizes), RC_OK);
  const uint32_t l_untouched = 0xABABABABu;
  const uint32_t l_expected[8] = {400, 375, 1600, 1500, l_untouched, l_untouched, 800, 750};
  for (int i = 0; i < 8; i++) EXPECT_EQ(l_sizes.m_words[i], l_expected[i]) << i;
}

TEST_F(Information, DeviceInformationsReadTheScanner) {
  int l_handle = -1;
  ASSERT_EQ(BDS_OpenAdministrationDevice(0, &l_handle), RC_OK);  // enough for this getter
  // Answers command 0x60 with 0x400 and 0x61 with 77, low byte first from byte 3 of the answer;
  // 0x10, the container read, goes to the fake's own model.
  fake_cablet::setResponder([](const std::vector<uint8_t>& i_frame, uint8_t* o_answer) {
    const uint32_t l_value = i_frame[0] == 0x60 ? 0x400u : i_frame[0] == 0x61 ? 77u : 0u;
    for (int i = 0; i < 4; i++) o_answer[3 + i] = static_cast<uint8_t>(l_value >> (8 * i));
    return i_frame[0] == 0x10 ? fake_cablet::modelAnswer(i_frame, o_answer) : 0;
  });
  BDS_DeviceInformations l_informations = {};
  ASSERT_EQ(BDS_GetDeviceInformations(0, &l_informations), RC_OK);
  const unsigned char l_bytes[4] = {3, 1, 4, 0x77};
  EXPECT_EQ(memcmp(l_informations.m_deviceInformation, l_bytes, 4), 0);
  EXPECT_EQ(l_informations.m_totalTime, 0x100u);  // the scanner counts quarters
  EXPECT_EQ(l_informations.m_eventCount, 77u);

  // Each failing read is reported as a bad handle.
  for (uint8_t l_failing : {0x10, 0x60, 0x61}) {
    fake_cablet::setResponder([l_failing](const std::vector<uint8_t>& i_frame, uint8_t* o_answer) {
      // A nonzero byte 2 in the answer marks that one command as failed.
      o_answer[2] = i_frame[0] == l_failing ? 1 : 0;
      return 0;
    });
    EXPECT_EQ(BDS_GetDeviceInformations(0, &l_informations), RC_INVALID_DEVICE_HANDLE)
        << +l_failing;
  }
  ASSERT_EQ(BDS_CloseAdministrationDevice(0), RC_OK);
  EXPECT_EQ(BDS_GetDeviceInformations(0, &l_informations), RC_INVALID_DEVICE_HANDLE);
  BDS_ImageSizeInformations l_sizes;
  // This getter reads no container and has a valid output here, so the code can only come from the
  // handle check.
  EXPECT_EQ(BDS_GetImageSizeInformations(0, &l_sizes), RC_INVALID_DEVICE_HANDLE);
}

// The words belong to the process and nothing resets them, so the zero check holds only if no
// earlier code in the same run has set them.
TEST(StaticInformations, ZeroUntilGetInterfaceThenItsWords) {
  BDS_StaticInformations l_words;
  // Filled with ones first, so that the zeros found below must have been written by the getter.
  memset(&l_words, 0xFF, sizeof(l_words));
  ASSERT_EQ(BDS_GetStaticInformations(&l_words), RC_OK);
  for (uint32_t l_word : l_words.m_words) EXPECT_EQ(l_word, 0u);
  getInterface(nullptr, nullptr, nullptr, nullptr);
  BDS_NoteArtificialUniformity();
  ASSERT_EQ(BDS_GetStaticInformations(&l_words), RC_OK);
  // Word 2 comes from BDS_NoteArtificialUniformity and the other nonzero words from getInterface;
  // words 1 and 3 have no writer and stay zero.
  const uint32_t l_expected[10] = {12, 0, 1, 0, 0, 2, 5, 4, 4, 4};
  for (int i = 0; i < 10; i++) EXPECT_EQ(l_words.m_words[i], l_expected[i]) << i;
  // A plain TEST has no TearDown, so the global flag is cleared by hand for the tests that follow.
  g_i_reservedServices = 0;
  EXPECT_EQ(BDS_GetStaticInformations(nullptr), RC_INVALID_DEVICE_HANDLE);
}
}  // namespace
