// The device layer over the emulated bus: descriptors, transfers and their life cycle.
#include "BDS_Usb.h"
#include "DravikEmulator.h"
#include "test_wait.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// Gives each test a freshly reset bus with one scanner plugged in and opened as m_device. A test
// may close the device itself if it then sets m_device to null.
class EmulatedUsb : public testing::Test {
 protected:
  void SetUp() override {
    // Set before the first call into the device layer. The final 1 replaces a value that is
    // already in the environment.
    setenv("DRAVIK_USB", "emulated", 1);
    dravik_emulator::resetBus();
    dravik_emulator::ScannerConfig l_config;
    l_config.m_framesPerSecond = 0.0;
    m_scanner = dravik_emulator::plugScanner(l_config);
    ASSERT_EQ(BDS_Usb_ListDevices(&m_list), BDS_USB_OK);
    ASSERT_EQ(BDS_Usb_ListCount(m_list), 1);
    ASSERT_EQ(BDS_Usb_Open(m_list, 0, &m_device), BDS_USB_OK);
  }
  void TearDown() override {
    // Null when SetUp stopped before the open or when the test has closed the device itself.
    if (m_device) BDS_Usb_Close(m_device);
    BDS_Usb_FreeList(m_list);
    dravik_emulator::resetBus();
  }
  // Sends a frame to endpoint 0x01 and reads the reply from 0x81. The reply's content is not
  // compared. A failed ASSERT leaves this helper, not the calling test, though the test is still
  // marked as failed.
  void command(std::vector<unsigned char> i_frame) {
    int l_sent = 0;
    ASSERT_EQ(
        BDS_Usb_BulkTransfer(m_device, 0x01, i_frame.data(), (int)i_frame.size(), 1000, &l_sent),
        0);
    unsigned char l_answer[64];
    ASSERT_EQ(BDS_Usb_BulkTransfer(m_device, 0x81, l_answer, 64, 1000, &l_sent), 0);
  }
  std::shared_ptr<dravik_emulator::Scanner> m_scanner;
  BDS_UsbDeviceList* m_list = nullptr;
  BDS_UsbDevice* m_device = nullptr;
};

TEST_F(EmulatedUsb, DescriptorsOfTheScannerPerAlternateSetting) {
  uint16_t l_vendor = 0;
  uint16_t l_product = 0;
  ASSERT_EQ(BDS_Usb_GetIds(m_device, &l_vendor, &l_product), 0);
  EXPECT_EQ(l_vendor, SCANNER_VENDOR_ID);
  EXPECT_EQ(l_product, SCANNER_PRODUCT_ID);
  EXPECT_EQ(BDS_Usb_AltSettingCount(m_device), 1);
  BDS_UsbEndpoint l_endpoints[BDS_USB_MAX_ENDPOINTS];
  // Four is the control endpoint plus three of the setting, which puts 0x82 at index 3.
  ASSERT_EQ(BDS_Usb_GetEndpoints(m_device, l_endpoints, BDS_USB_MAX_ENDPOINTS), 4);
  EXPECT_EQ(l_endpoints[0].m_type, BDS_USB_TYPE_CONTROL);
  EXPECT_EQ(l_endpoints[3].m_address, 0x82);
  EXPECT_EQ(l_endpoints[3].m_type, BDS_USB_TYPE_BULK);
  ASSERT_EQ(BDS_Usb_SelectAltSetting(m_device, 1), 0);
  EXPECT_EQ(BDS_Usb_CurrentAltSetting(m_device), 1);
  BDS_Usb_GetEndpoints(m_device, l_endpoints, BDS_USB_MAX_ENDPOINTS);
  // The same index is read after the switch: endpoint 0x82 is bulk in setting 0 and isochronous in
  // setting 1.
  EXPECT_EQ(l_endpoints[3].m_type, BDS_USB_TYPE_ISO);
  // One setting beyond 0 makes 0 and 1 selectable, so 2 is the first that must be refused.
  EXPECT_NE(BDS_Usb_SelectAltSetting(m_device, 2), 0);
  char l_text[BDS_USB_TEXT_SIZE];
  EXPECT_EQ(BDS_Usb_GetString(m_device, BDS_USB_STRING_SERIAL, l_text, sizeof(l_text)), 13);
  EXPECT_STREQ(l_text, "DRV100-000001");
  // A buffer of 4 holds three characters and the terminator, and the result is the cut length.
  EXPECT_EQ(BDS_Usb_GetString(m_device, BDS_USB_STRING_PRODUCT, l_text, 4), 3);
  EXPECT_STREQ(l_text, "Dra");
  char l_location[64];
  EXPECT_GT(BDS_Usb_ListLocation(m_list, 0, l_location, sizeof(l_location)), 0);
  EXPECT_LT(BDS_Usb_ListLocation(m_list, 1, l_location, sizeof(l_location)), 0);
}

// Takes one transfer through its whole cycle: created, queued, pending, completed, finished,
// queued again and aborted. The order of the calls is what is tested.
TEST_F(EmulatedUsb, StreamTransferCompletesIsFinishedAndCanBeQueuedAgain) {
  BDS_UsbTransfer* l_transfer = nullptr;
  ASSERT_EQ(BDS_Usb_TransferCreate(m_device, 0x82, BDS_USB_TYPE_BULK, 65536, 0, &l_transfer), 0);
  EXPECT_EQ(BDS_Usb_TransferWait(l_transfer, 10), BDS_USB_ERROR) << "never queued";
  ASSERT_EQ(BDS_Usb_TransferSubmit(l_transfer), 0);
  EXPECT_EQ(BDS_Usb_TransferSubmit(l_transfer), BDS_USB_BUSY);
  EXPECT_EQ(BDS_Usb_TransferWait(l_transfer, 20), BDS_USB_TIMEOUT) << "no stream yet";
  int l_length = 0;
  // Finishing a pending transfer reports busy and leaves it queued, since the wait after the next
  // command still succeeds on it.
  EXPECT_EQ(BDS_Usb_TransferFinish(l_transfer, &l_length, nullptr), BDS_USB_BUSY);
  command({0x30, 0x00});
  ASSERT_EQ(BDS_Usb_TransferWait(l_transfer, 5000), 0);
  ASSERT_EQ(BDS_Usb_TransferFinish(l_transfer, &l_length, nullptr), 0);
  EXPECT_EQ(l_length, 65536);
  const unsigned char* l_data = BDS_Usb_TransferBuffer(l_transfer);
  EXPECT_EQ(l_data[0], 0xFF);
  EXPECT_EQ(l_data[1], 0x00);
  // The values are little-endian: 2000 is 0x07D0 and lies in the buffer as D0 07.
  EXPECT_EQ(l_data[8] | (l_data[9] << 8), 2000) << "area 1 of the raw frame";
  EXPECT_EQ(l_data[10] | (l_data[11] << 8), 3000);
  // Sent before the second submission because the transfer must still be pending when the abort
  // comes. If stream data completed it first, it would finish with 0 instead of BDS_USB_CANCELLED.
  command({0x31, 0x00});
  ASSERT_EQ(BDS_Usb_TransferSubmit(l_transfer), 0);
  ASSERT_EQ(BDS_Usb_AbortEndpoint(m_device, 0x82), 0);
  // The wait returns 0 for an aborted transfer too, as it reports completion and not success. The
  // outcome comes from the finish call.
  ASSERT_EQ(BDS_Usb_TransferWait(l_transfer, 1000), 0);
  EXPECT_EQ(BDS_Usb_TransferFinish(l_transfer, &l_length, nullptr), BDS_USB_CANCELLED);
  BDS_Usb_TransferFree(l_transfer);
}

TEST_F(EmulatedUsb, TransferFreedWhileQueuedIsReleasedWithItsDevice) {
  // Set up before the transfers are queued, so that both of them are held by the device.
  m_scanner->hangStreamTransfers(2);
  command({0x30, 0x00});
  BDS_UsbTransfer* l_transfers[2];
  for (BDS_UsbTransfer*& l_transfer : l_transfers) {
    ASSERT_EQ(BDS_Usb_TransferCreate(m_device, 0x82, BDS_USB_TYPE_BULK, 4096, 0, &l_transfer), 0);
    ASSERT_EQ(BDS_Usb_TransferSubmit(l_transfer), 0);
  }
  // The device takes the transfers at its own pace. An abort before both are hung could cancel one
  // in the normal way, and the timeouts below would not be seen.
  ASSERT_TRUE(dravik_test::eventually([&] { return m_scanner->hungStreamTransfers() == 2; }))
      << "the device takes them";
  ASSERT_EQ(BDS_Usb_AbortEndpoint(m_device, 0x82), 0);
  for (BDS_UsbTransfer* l_transfer : l_transfers) {
    EXPECT_EQ(BDS_Usb_TransferWait(l_transfer, 50), BDS_USB_TIMEOUT)
        << "hung: an abort does not help";
    BDS_Usb_TransferFree(l_transfer);  // the sanitizer build checks that they are freed, once
  }
  // The transfers were freed while still queued, so closing the device is the last step of their
  // release. Clearing m_device keeps TearDown from closing it a second time.
  BDS_Usb_Close(m_device);
  m_device = nullptr;
}

TEST_F(EmulatedUsb, UnpluggedDeviceFailsEveryCallAndCompletesItsTransfers) {
  BDS_UsbTransfer* l_transfer = nullptr;
  ASSERT_EQ(BDS_Usb_TransferCreate(m_device, 0x82, BDS_USB_TYPE_BULK, 4096, 0, &l_transfer), 0);
  ASSERT_EQ(BDS_Usb_TransferSubmit(l_transfer), 0);
  m_scanner->unplug();
  // Unplugging completes the pending transfer, so the wait ends with 0 and the finish call carries
  // the failure.
  ASSERT_EQ(BDS_Usb_TransferWait(l_transfer, 1000), 0);
  int l_length = 0;
  EXPECT_EQ(BDS_Usb_TransferFinish(l_transfer, &l_length, nullptr), BDS_USB_NO_DEVICE);
  EXPECT_EQ(BDS_Usb_TransferSubmit(l_transfer), BDS_USB_NO_DEVICE);
  EXPECT_EQ(BDS_Usb_IsPresent(m_device), 0);
  unsigned char l_frame[2] = {0x30, 0x00};
  int l_sent = 0;
  EXPECT_EQ(BDS_Usb_BulkTransfer(m_device, 0x01, l_frame, 2, 100, &l_sent), BDS_USB_NO_DEVICE);
  EXPECT_EQ(BDS_Usb_ControlTransfer(m_device, BDS_USB_VENDOR_IN, 0xA2, 0, 0, l_frame, 2, 100),
            BDS_USB_NO_DEVICE);
  BDS_Usb_TransferFree(l_transfer);
  m_scanner->replug();
  EXPECT_EQ(BDS_Usb_IsPresent(m_device), 0) << "a handle belongs to one stay on the bus";
}

// Collects plug events. The lock is there because a callback may run on a thread other than the
// test's.
struct Seen {
  std::mutex m_lock;
  std::vector<std::pair<int, std::string>> m_events;
};

void onPlug(int i_event, const char* i_name, void* i_context) {
  Seen* l_seen = static_cast<Seen*>(i_context);
  std::lock_guard<std::mutex> l_lock(l_seen->m_lock);
  // The name is copied into a std::string, so the entry does not depend on i_name after the call.
  l_seen->m_events.emplace_back(i_event, i_name);
}

TEST_F(EmulatedUsb, PlugEventsCarryTheInterfaceName) {
  Seen l_seen;
  ASSERT_EQ(BDS_Usb_StartPlugNotification(onPlug, &l_seen), 0);
  // One notification can be active at a time; the second start is refused and the first keeps
  // working, as the two events below show.
  EXPECT_EQ(BDS_Usb_StartPlugNotification(onPlug, &l_seen), BDS_USB_BUSY);
  m_scanner->unplug();
  m_scanner->replug();
  BDS_Usb_StopPlugNotification();
  // This unplug comes after the stop and must leave no event, so the count stays at 2. The events
  // are read without the lock because delivery has ended.
  m_scanner->unplug();
  ASSERT_EQ(l_seen.m_events.size(), 2u);
  EXPECT_EQ(l_seen.m_events[0].first, BDS_USB_REMOVAL);
  EXPECT_EQ(l_seen.m_events[1].first, BDS_USB_ARRIVAL);
  const std::string& l_name = l_seen.m_events[1].second;
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(l_name.rfind("\\\\?\\USB#VID_1209&PID_0001#DRV100-000001_", 0), 0u) << l_name;
  // 39 is the length of the suffix: '#', two braces and a GUID of 36 characters.
  EXPECT_EQ(l_name.substr(l_name.size() - 39), "#{A5DCBF10-6530-11D2-901F-00C04FB951ED}");
}

TEST(DeviceName, FormatIsBounded) {
  char l_name[24];
  // 24 bytes hold 23 characters and the terminator, so the name breaks off within the product id
  // and the serial does not appear.
  EXPECT_EQ(BDS_Usb_FormatDeviceName(0x1209, 0x0001, "serial", l_name, sizeof(l_name)), 23);
  EXPECT_STREQ(l_name, "\\\\?\\USB#VID_1209&PID_00");
}

}  // namespace
