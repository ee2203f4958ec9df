// The libusb back-end's mapping of libusb records, checked without a device.
#include "BDS_UsbLibusbMapping.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

namespace {

// Clearing the record first gives the fields that are not set here, such as the pointer to extra
// descriptors, a defined value.
libusb_endpoint_descriptor endpoint(uint8_t i_address, uint8_t i_attributes, uint16_t i_packet) {
  libusb_endpoint_descriptor l_e;
  memset(&l_e, 0, sizeof(l_e));
  l_e.bLength = LIBUSB_DT_ENDPOINT_SIZE;
  l_e.bDescriptorType = LIBUSB_DT_ENDPOINT;
  l_e.bEndpointAddress = i_address;
  l_e.bmAttributes = i_attributes;
  l_e.wMaxPacketSize = i_packet;
  return l_e;
}

TEST(LibusbMapping, EndpointListStartsWithControlAndKeepsTypeBitsOnly) {
  libusb_endpoint_descriptor l_endpoints[] = {
      endpoint(0x01, LIBUSB_TRANSFER_TYPE_BULK, 512),
      endpoint(0x81, LIBUSB_TRANSFER_TYPE_BULK, 512),
      // isochronous with synchronisation and usage bits set, as high-bandwidth endpoints have
      endpoint(0x82, LIBUSB_TRANSFER_TYPE_ISOCHRONOUS | 0x04 | 0x10, 0x1400)};
  libusb_interface_descriptor l_setting;
  memset(&l_setting, 0, sizeof(l_setting));
  l_setting.bNumEndpoints = 3;
  l_setting.endpoint = l_endpoints;
  BDS_UsbEndpoint l_list[BDS_USB_MAX_ENDPOINTS];
  // Three described endpoints and the control endpoint make 4. The attributes 0x01 | 0x04 | 0x10
  // are 0x15, and the two type bits leave 1, isochronous.
  ASSERT_EQ(BDS_UsbLibusb_Endpoints(&l_setting, l_list, BDS_USB_MAX_ENDPOINTS), 4);
  EXPECT_EQ(l_list[0].m_address, 0x00);
  EXPECT_EQ(l_list[0].m_type, BDS_USB_TYPE_CONTROL);
  EXPECT_EQ(l_list[1].m_address, 0x01);
  EXPECT_EQ(l_list[2].m_type, BDS_USB_TYPE_BULK);
  EXPECT_EQ(l_list[3].m_address, 0x82);
  EXPECT_EQ(l_list[3].m_type, BDS_USB_TYPE_ISO);
  // The raw field is kept: 0x1400 holds a size of 1024 in its low 11 bits and 2 extra transactions
  // in bits 11 and 12, together 3072 bytes per microframe. Splitting it is left to the caller.
  EXPECT_EQ(l_list[3].m_maxPacketSize, 0x1400);
  EXPECT_EQ(BDS_UsbLibusb_Endpoints(&l_setting, l_list, 2), 2) << "bounded by the capacity";
  // Without a setting the list still holds the control endpoint.
  EXPECT_EQ(BDS_UsbLibusb_Endpoints(nullptr, l_list, 4), 1);
}

TEST(LibusbMapping, AlternateSettingsBeyondZeroOfInterfaceZero) {
  libusb_interface l_interfaces[1];
  libusb_config_descriptor l_config;
  memset(&l_config, 0, sizeof(l_config));
  l_config.interface = l_interfaces;
  for (int l_settings : {0, 1, 2, 4}) {
    // The other fields of the interface stay unset, as the function under test reads nothing but
    // this count.
    l_interfaces[0].num_altsetting = l_settings;
    l_config.bNumInterfaces = 1;
    EXPECT_EQ(BDS_UsbLibusb_AltSettingCount(&l_config), l_settings > 1 ? l_settings - 1 : 0);
  }
  // The interface pointer is still set and its count is still 4 here, so it is bNumInterfaces that
  // must bring the result to 0.
  l_config.bNumInterfaces = 0;
  EXPECT_EQ(BDS_UsbLibusb_AltSettingCount(&l_config), 0);
  EXPECT_EQ(BDS_UsbLibusb_AltSettingCount(nullptr), 0);
}

// Builds a raw descriptor whose length byte includes the two header bytes: six characters give 2 +
// 12 = 14. Texts may have up to 126 characters, for 254 bytes; 127 would need 256, which does not
// fit in the byte.
std::vector<unsigned char> stringDescriptor(const std::u16string& i_text) {
  std::vector<unsigned char> l_d{(unsigned char)(2 + 2 * i_text.size()), LIBUSB_DT_STRING};
  for (char16_t l_c : i_text) {
    l_d.push_back((unsigned char)(l_c & 0xFF));
    l_d.push_back((unsigned char)(l_c >> 8));
  }
  return l_d;
}

TEST(LibusbMapping, StringDescriptorsBecomeBoundedNarrowText) {
  char l_text[BDS_USB_TEXT_SIZE];
  std::vector<unsigned char> l_d = stringDescriptor(u"Talvex");
  EXPECT_EQ(BDS_UsbLibusb_Text(l_d.data(), (int)l_d.size(), l_text, sizeof(l_text)), 6);
  EXPECT_STREQ(l_text, "Talvex");
  // Both accented letters lie above 0x7F and become one '?' each, so the text keeps its six
  // characters.
  l_d = stringDescriptor(u"Gr\u00FC\u00DF 1");
  BDS_UsbLibusb_Text(l_d.data(), (int)l_d.size(), l_text, sizeof(l_text));
  EXPECT_STREQ(l_text, "Gr?? 1");
  l_d = stringDescriptor(u"ABCDEF");
  EXPECT_EQ(BDS_UsbLibusb_Text(l_d.data(), (int)l_d.size(), l_text, 4), 3);
  EXPECT_STREQ(l_text, "ABC");
  // A length byte beyond what was received is cut to what was received.
  l_d[0] = 0xFE;
  // The descriptor now claims 254 bytes but 6 are passed. Less the header that leaves 4 bytes, the
  // two characters "AB".
  EXPECT_EQ(BDS_UsbLibusb_Text(l_d.data(), 6, l_text, sizeof(l_text)), 2);
  const unsigned char l_wrongType[] = {4, LIBUSB_DT_DEVICE, 'A', 0};
  EXPECT_EQ(BDS_UsbLibusb_Text(l_wrongType, 4, l_text, sizeof(l_text)), BDS_USB_ERROR);
  // The buffer held "AB" from the call before, so this shows that a rejected descriptor clears it.
  EXPECT_STREQ(l_text, "");
  // The longest descriptor gives 126 characters; the texts hold 255.
  l_d = stringDescriptor(std::u16string(126, u'x'));
  EXPECT_EQ(BDS_UsbLibusb_Text(l_d.data(), (int)l_d.size(), l_text, sizeof(l_text)), 126);
}

// Checks the layout of 98304 bytes in 32 packets of 3072, then fills in a completion by hand and
// reads its outcome.
TEST(LibusbMapping, IsochronousTransferIsCutIntoEqualPacketsAtTheirOffsets) {
  std::vector<unsigned char> l_buffer(98304);
  // The number of packet descriptors is fixed by this allocation, so it must cover the packets
  // passed to the fill below.
  libusb_transfer* l_transfer = libusb_alloc_transfer(32);
  ASSERT_NE(l_transfer, nullptr);
  // The null handle and callback are possible because the transfer is never submitted.
  BDS_UsbLibusb_FillStream(l_transfer, nullptr, 0x82, 32, l_buffer.data(), (int)l_buffer.size(),
                           nullptr, nullptr);
  EXPECT_EQ(l_transfer->type, LIBUSB_TRANSFER_TYPE_ISOCHRONOUS);
  EXPECT_EQ(l_transfer->endpoint, 0x82);
  EXPECT_EQ(l_transfer->num_iso_packets, 32);
  for (int l_k = 0; l_k < 32; ++l_k) {
    // The simple variant below multiplies packet 0's length by the index, so its offsets hold only
    // while all packets have the same length.
    EXPECT_EQ(l_transfer->iso_packet_desc[l_k].length, 3072u);
    EXPECT_EQ(libusb_get_iso_packet_buffer_simple(l_transfer, (unsigned int)l_k),
              l_buffer.data() + l_k * 3072);
  }
  // Completion: packets 0 and 5 carried data, 7 failed, 9 claims more than its slot.
  l_transfer->status = LIBUSB_TRANSFER_COMPLETED;
  for (int l_k = 0; l_k < 32; ++l_k) {
    l_transfer->iso_packet_desc[l_k].status = LIBUSB_TRANSFER_COMPLETED;
    l_transfer->iso_packet_desc[l_k].actual_length = 0;
  }
  l_transfer->iso_packet_desc[0].actual_length = 3072;
  l_transfer->iso_packet_desc[5].actual_length = 100;
  l_transfer->iso_packet_desc[7].actual_length = 50;
  // The 50 bytes reported by the failed packet must count as 0, without failing the transfer as a
  // whole.
  l_transfer->iso_packet_desc[7].status = LIBUSB_TRANSFER_ERROR;
  l_transfer->iso_packet_desc[9].actual_length = 5000;
  int l_length = 0;
  int l_packets[32];
  ASSERT_EQ(BDS_UsbLibusb_Outcome(l_transfer, &l_length, l_packets), BDS_USB_OK);
  EXPECT_EQ(l_packets[0], 3072);
  EXPECT_EQ(l_packets[5], 100);
  EXPECT_EQ(l_packets[7], 0);
  EXPECT_EQ(l_packets[9], 3072);
  // 3072 from packet 0, 100 from packet 5 and packet 9's 5000 cut to its slot of 3072 make 6244.
  EXPECT_EQ(l_length, 3072 + 100 + 3072);
  libusb_free_transfer(l_transfer);
}

TEST(LibusbMapping, BulkTransferOutcomes) {
  std::vector<unsigned char> l_buffer(65536);
  libusb_transfer* l_transfer = libusb_alloc_transfer(0);
  ASSERT_NE(l_transfer, nullptr);
  // A packet count of 0 selects the bulk layout, which is why the transfer was allocated without
  // packet descriptors.
  BDS_UsbLibusb_FillStream(l_transfer, nullptr, 0x82, 0, l_buffer.data(), (int)l_buffer.size(),
                           nullptr, nullptr);
  EXPECT_EQ(l_transfer->type, LIBUSB_TRANSFER_TYPE_BULK);
  EXPECT_EQ(l_transfer->length, 65536);
  const std::pair<libusb_transfer_status, int> kCases[] = {
      {LIBUSB_TRANSFER_COMPLETED, BDS_USB_OK},        {LIBUSB_TRANSFER_TIMED_OUT, BDS_USB_TIMEOUT},
      {LIBUSB_TRANSFER_CANCELLED, BDS_USB_CANCELLED}, {LIBUSB_TRANSFER_STALL, BDS_USB_STALL},
      {LIBUSB_TRANSFER_NO_DEVICE, BDS_USB_NO_DEVICE}, {LIBUSB_TRANSFER_OVERFLOW, BDS_USB_OVERFLOW},
      {LIBUSB_TRANSFER_ERROR, BDS_USB_ERROR}};
  for (const auto& l_case : kCases) {
    l_transfer->status = l_case.first;
    // The byte count is set for failures too, so a result of 0 shows that it is ignored there.
    // Starting l_length at -1 shows that it is written in each case.
    l_transfer->actual_length = 4096;
    int l_length = -1;
    EXPECT_EQ(BDS_UsbLibusb_Outcome(l_transfer, &l_length, nullptr), l_case.second);
    EXPECT_EQ(l_length, l_case.second == BDS_USB_OK ? 4096 : 0);
  }
  libusb_free_transfer(l_transfer);
  EXPECT_EQ(BDS_UsbLibusb_Result(LIBUSB_ERROR_PIPE), BDS_USB_STALL);
  EXPECT_EQ(BDS_UsbLibusb_Result(LIBUSB_ERROR_NOT_FOUND), BDS_USB_NO_DEVICE);
  // LIBUSB_ERROR_IO has no case of its own and stands for the codes that take the default.
  EXPECT_EQ(BDS_UsbLibusb_Result(LIBUSB_ERROR_IO), BDS_USB_ERROR);
}

TEST(LibusbBackend, ListsNothingWithoutABusAndKeepsGoing) {
  // Clears the variable with which the emulated tests select their bus, since they may have run
  // earlier in the same process.
  unsetenv("DRAVIK_USB");
  BDS_UsbDeviceList* l_list = nullptr;
  const int l_rc = BDS_Usb_ListDevices(&l_list);
  // On a machine without USB the list either fails or is empty; neither crashes.
  if (l_rc == BDS_USB_OK) {
    EXPECT_GE(BDS_Usb_ListCount(l_list), 0);
    BDS_Usb_FreeList(l_list);
  } else {
    // A failed call must leave the pointer null, so there is no list to free.
    EXPECT_EQ(l_list, nullptr);
  }
}

}  // namespace
