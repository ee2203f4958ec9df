// Plug notification: the name filter and the events of the emulated bus.
#include "cablet_fixture.h"

#include "BDS_DeviceName.h"
#include "BDS_DeviceNotification.h"

namespace cablet_test {
namespace {

// A device interface name and whether the filter should accept it.
struct NameCase {
  const char* m_name;
  bool m_scanner;
};

TEST(DeviceName, OnlyTheScannersUsbNameIsAccepted) {
  // The name must have the USB part and the scanner's vendor and product numbers. The markers may
  // be written VID_ with PID_ or Vid_ with Pid_, but neither mixed nor all in lower case. The
  // leading backslash part is optional, as the row starting with USB# shows.
  const NameCase kCases[] = {
      {"\\\\?\\USB#VID_1209&PID_0001#DRV100#{A5DCBF10-6530-11D2-901F-00C04FB951ED}", true},
      {"\\\\?\\USB#VID_1209&PID_0002#DRV100#{A5DCBF10-6530-11D2-901F-00C04FB951ED}", false},
      {"\\\\?\\USB#VID_04B4&PID_8613#5&1#{A5DCBF10-6530-11D2-901F-00C04FB951ED}", false},
      {"\\\\?\\HID#VID_1209&PID_0001#DRV100#{class}", false},
      {"\\\\?\\USB#Vid_1209&Pid_0001#DRV100#{class}", true},
      {"\\\\?\\USB#vid_1209&pid_0001#DRV100#{class}", false},
      {"\\\\?\\USB#VID_1209&Pid_0001#DRV100#{class}", false},  // no pair of one spelling
      {"\\\\?\\USB#VID_1209#DRV100", false},                   // no product marker
      {"\\\\?\\USB#VID_12&PID_0001#x", false},                 // too few digits
      {"USB#VID_1209&PID_0001", true},
      {"\\\\?\\USB", false},
      {"", false},
  };
  for (const NameCase& l_case : kCases)
    EXPECT_EQ(IsScannerDeviceName(l_case.m_name), l_case.m_scanner) << l_case.m_name;
}

// A text for the parser and the error message it should give.
struct ParseCase {
  const char* m_text;
  const char* m_message;  // null: parsed
};

TEST(DeviceName, ParserNamesTheMissingIdentifier) {
  const char* kVendor = "Could not find the device vendor ID in device name.";
  const char* kProduct = "Could not find the device product ID in device name.";
  // Mixed spellings are judged against the upper-case pair: Vid_ with PID_ lacks the vendor, VID_
  // with Pid_ the product. When both are missing, the vendor is reported.
  const ParseCase kCases[] = {
      {"VID_1209&PID_0001", nullptr}, {"Vid_abcd&Pid_EF01", nullptr},
      {"PID_0001", kVendor},          {"VID_1209", kProduct},
      {"Vid_1209&PID_0001", kVendor}, {"VID_1209&Pid_0001", kProduct},
      {"nothing", kVendor},
  };
  for (const ParseCase& l_case : kCases) {
    uint16_t l_vendor = 0;
    uint16_t l_product = 0;
    const char* l_message = nullptr;
    const int l_rc = ParseUsbDeviceIds(l_case.m_text, &l_vendor, &l_product, &l_message);
    EXPECT_EQ(l_rc, l_case.m_message ? -1 : 0) << l_case.m_text;
    if (l_case.m_message) {
      EXPECT_STREQ(l_message, l_case.m_message) << l_case.m_text;
    }
  }
  uint16_t l_vendor = 0;
  uint16_t l_product = 0;
  const char* l_message = nullptr;
  // The digits are hexadecimal in either case: abcd gives 0xABCD and EF01 gives 0xEF01.
  ASSERT_EQ(ParseUsbDeviceIds("Vid_abcd&Pid_EF01", &l_vendor, &l_product, &l_message), 0);
  EXPECT_EQ(l_vendor, 0xABCD);
  EXPECT_EQ(l_product, 0xEF01);
}

// The callback receives only the event code and runs on other threads, so its record has to be
// global and guarded by a lock.
std::mutex g_eventLock;
std::condition_variable g_eventChanged;
std::vector<int> g_events;

int recordEvent(int i_event) {
  // Slow callbacks: an unordered delivery would show here.
  std::this_thread::sleep_for(std::chrono::milliseconds(i_event == BDS_DEVICE_REMOVAL ? 30 : 1));
  std::lock_guard<std::mutex> l_lock(g_eventLock);
  g_events.push_back(i_event);
  g_eventChanged.notify_all();
  return 0;
}

// Waits for at least i_count events and returns all there are, surplus ones included. After five
// seconds it returns what it has, so a lost event shows as a failed comparison and not as a hang.
std::vector<int> eventsAfter(size_t i_count) {
  std::unique_lock<std::mutex> l_lock(g_eventLock);
  g_eventChanged.wait_for(l_lock, std::chrono::seconds(5),
                          [&] { return g_events.size() >= i_count; });
  return g_events;
}

TEST_F(CabletTest, PlugAndUnplugReachTheCallbackInOrder) {
  g_events.clear();
  // Plugged before the start, so its own arrival is not among the expected events.
  auto l_scanner = plug(fastConfig());
  ASSERT_EQ(StartDeviceNotification(recordEvent), 0);
  EXPECT_EQ(StartDeviceNotification(recordEvent), 1) << "already started";
  l_scanner->unplug();
  l_scanner->replug();
  l_scanner->unplug();
  l_scanner->replug();
  dravik_emulator::ScannerConfig l_blank = fastConfig();
  l_blank.m_blank = true;
  plug(l_blank);  // not the scanner's identity: ignored
  const std::vector<int> l_expected = {BDS_DEVICE_REMOVAL, BDS_DEVICE_ARRIVAL, BDS_DEVICE_REMOVAL,
                                       BDS_DEVICE_ARRIVAL};
  EXPECT_EQ(eventsAfter(4), l_expected);
  // Stopping reports success with a non-zero value, unlike the start, which returns 0.
  EXPECT_NE(StopDeviceNotification(), 0);
  l_scanner->unplug();
  // Time for a wrong event to show: a load can only hide that fault, not invent it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Four events are already recorded, so this returns at once; the sleep above is what gives a
  // late event its chance.
  EXPECT_EQ(eventsAfter(4).size(), 4u) << "nothing after the stop";
  ASSERT_EQ(StartDeviceNotification(recordEvent), 0) << "a new start after a stop";
  // The scanner was unplugged while nothing listened, so this arrival is the fifth event and the
  // missed removal is not delivered later.
  l_scanner->replug();
  EXPECT_EQ(eventsAfter(5).back(), BDS_DEVICE_ARRIVAL);
  EXPECT_NE(StopDeviceNotification(), 0);
}

TEST_F(CabletTest, RenumerationOfABlankControllerAnnouncesTheScanner) {
  g_events.clear();
  dravik_emulator::ScannerConfig l_blank = fastConfig();
  l_blank.m_blank = true;
  plug(l_blank);
  // Has to run before the enumeration, which causes the events itself while it brings the
  // controller up.
  ASSERT_EQ(StartDeviceNotification(recordEvent), 0);
  int l_count = 0;
  BDS_BiometricDeviceDescriptor l_descriptors[8];
  ASSERT_EQ(BDS_EnumerateBiometricDevices(&l_count, l_descriptors), 0);
  // Blank away (ignored), scanner back, scanner away and back after the EEPROM write.
  const std::vector<int> l_expected = {BDS_DEVICE_ARRIVAL, BDS_DEVICE_REMOVAL, BDS_DEVICE_ARRIVAL};
  // Two renumerations make two pairs of removal and arrival. The first removal is that of the
  // blank identity and is filtered out, which leaves three events.
  EXPECT_EQ(eventsAfter(3), l_expected);
  EXPECT_NE(StopDeviceNotification(), 0);
}

}  // namespace
}  // namespace cablet_test
