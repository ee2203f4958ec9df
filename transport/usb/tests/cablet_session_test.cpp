// Opening and closing sessions: slots, the USB-mode choice, failures.
#include "cablet_fixture.h"

#include <string.h>

#include <fstream>

#include "BDS_ReturnCodes.h"

namespace cablet_test {
namespace {

// Drives the exported session calls against emulated scanners, then looks into g_cypressSlots to
// see what each call left behind. A test plugs scanners first, and the order of plugging gives the
// device index, which is also the slot index. Opening fills the slot with device, USB mode and
// stream endpoint, and a biometric open also starts the reception thread. Closing has to undo all
// of this, even when it returns an error. The option file and its remembered content outlive a
// session, so the mode tests must control both.
struct ModeCase {
  const char* m_name;
  const char* m_ini;  // null: no file
  const char* m_serial;
  int m_altSettings;
  int m_mode;
};

// A usable USBMode value wins over the serial number: "293583634-1" with Bulk in the file opens
// bulk. An absent, empty or unknown value falls back to the serial, where the nine digits
// 293583634 at the start mean isochronous and the eight of "29358363" do not. With no alternate
// setting the result is bulk, even if the file asks for Iso.
TEST_F(CabletTest, UsbModeFollowsTheOptionFileThenTheSerialNumber) {
  const ModeCase kCases[] = {
      {"ini Bulk", "[USB]\nUSBMode=Bulk\n", "293583634-1", 1, CYPRESS_MODE_BULK},
      {"ini ISO", "[usb]\nusbmode = ISO\n", "DRV100-000001", 1, CYPRESS_MODE_ISO},
      {"no file, prefix", nullptr, "293583634777", 1, CYPRESS_MODE_ISO},
      {"no file, eight digits", nullptr, "29358363", 1, CYPRESS_MODE_BULK},
      {"empty value", "[USB]\nUSBMode=\n", "293583634", 1, CYPRESS_MODE_ISO},
      {"junk, prefix", "[USB]\nUSBMode=fast\n", "2935836340", 1, CYPRESS_MODE_ISO},
      {"junk, other serial", "[USB]\nUSBMode=fast\n", "DRV100-1", 1, CYPRESS_MODE_BULK},
      {"no alternate settings", "[USB]\nUSBMode=Iso\n", "293583634", 0, CYPRESS_MODE_BULK},
  };
  for (const ModeCase& l_case : kCases) {
    SCOPED_TRACE(l_case.m_name);
    dravik_emulator::resetBus();
    // The option file is remembered once read, so without this the second row would still get the
    // first row's Bulk.
    BDS_Cypress_ForgetOptionFile();
    // Rows with a null m_ini must not find the file written by the row before them.
    unlink("Dravik.ini");
    if (l_case.m_ini) std::ofstream("Dravik.ini") << l_case.m_ini;
    dravik_emulator::ScannerConfig l_config = fastConfig();
    l_config.m_serial = l_case.m_serial;
    l_config.m_altSettings = l_case.m_altSettings;
    plug(l_config);
    ASSERT_EQ(BDS_OpenAdministrationDeviceSession(0), 0);
    CypressDeviceSlot& l_slot = g_cypressSlots[0];
    EXPECT_EQ(l_slot.m_usbMode, l_case.m_mode);
    // Isochronous streaming needs the interface switched to alternate setting 1 in these rows;
    // bulk stays on setting 0.
    EXPECT_EQ(BDS_Usb_CurrentAltSetting(l_slot.m_device),
              l_case.m_mode == CYPRESS_MODE_ISO ? l_case.m_altSettings : 0);
    BDS_UsbEndpoint l_endpoints[BDS_USB_MAX_ENDPOINTS];
    BDS_Usb_GetEndpoints(l_slot.m_device, l_endpoints, BDS_USB_MAX_ENDPOINTS);
    // m_streamEndpoint is an index into the endpoint list of the current setting, not an endpoint
    // address.
    EXPECT_EQ(l_endpoints[l_slot.m_streamEndpoint].m_type,
              l_case.m_mode == CYPRESS_MODE_ISO ? BDS_USB_TYPE_ISO : BDS_USB_TYPE_BULK);
    EXPECT_EQ(BDS_CloseAdministrationDeviceSession(0), 0);
  }
}

// Both the rewritten file and the serial number would give isochronous on the second open, so a
// bulk result can only come from the first reading.
TEST_F(CabletTest, OptionFileReadOnceStaysForTheProcess) {
  std::ofstream("Dravik.ini") << "[USB]\nUSBMode=Bulk\n";
  dravik_emulator::ScannerConfig l_config = fastConfig();
  l_config.m_serial = "293583634";
  plug(l_config);
  ASSERT_EQ(BDS_OpenAdministrationDeviceSession(0), 0);
  EXPECT_EQ(g_cypressSlots[0].m_usbMode, CYPRESS_MODE_BULK);
  ASSERT_EQ(BDS_CloseAdministrationDeviceSession(0), 0);
  std::ofstream("Dravik.ini") << "[USB]\nUSBMode=Iso\n";
  ASSERT_EQ(BDS_OpenAdministrationDeviceSession(0), 0);
  EXPECT_EQ(g_cypressSlots[0].m_usbMode, CYPRESS_MODE_BULK);
}

TEST_F(CabletTest, OpenFailuresLeaveTheSlotEmpty) {
  plug(fastConfig());
  EXPECT_EQ(BDS_OpenAdministrationDeviceSession(1), RC_INVALID_DEVICE_INDEX) << "index = count";
  EXPECT_EQ(BDS_OpenAdministrationDeviceSession(8), RC_INVALID_DEVICE_INDEX);
  EXPECT_EQ(BDS_OpenAdministrationDeviceSession(-1), RC_INVALID_DEVICE_INDEX);
  EXPECT_FALSE(BDS_Cypress_IsOpen(1));
  dravik_emulator::ScannerConfig l_oneEndpoint = fastConfig();
  // Index 1 now exists on the bus, so from here the same return code comes from a scanner without
  // command endpoints, no longer from an index out of range.
  l_oneEndpoint.m_commandEndpoints = false;
  plug(l_oneEndpoint);
  initSession(1);
  EXPECT_EQ(BDS_OpenBiometricDeviceSession(1, 1, &m_session), RC_INVALID_DEVICE_INDEX);
  EXPECT_FALSE(BDS_Cypress_IsOpen(1));
  EXPECT_FALSE(g_cypressSlots[1].m_receptionThread.joinable()) << "no thread without a device";
  EXPECT_EQ(BDS_CloseBiometricDeviceSession(1), RC_INVALID_DEVICE_INDEX);
}

// The open waits for the command mutex but is not stopped by a process that keeps it.
TEST_F(CabletTest, OpenWhoseMutexWaitTimesOutStillOpensAndStartsItsReception) {
  auto l_scanner = plug(fastConfig());
  initSession();
  CommandMutexHolder l_holder;
  ASSERT_TRUE(l_holder.hold());
  // The open reports success although the mutex is still held elsewhere and its wait ran out.
  EXPECT_EQ(BDS_OpenBiometricDeviceSession(0, 0, &m_session), 0);
  EXPECT_TRUE(BDS_Cypress_IsOpen(0));
  EXPECT_TRUE(g_cypressSlots[0].m_receptionThread.joinable());
  // The exchange below waits for the command mutex too, so it has to be free by then.
  ASSERT_TRUE(l_holder.release());
  // The thread the open started receives the stream once it runs.
  const unsigned char l_start[] = {0x30, 0x00};
  unsigned char l_answer[64];
  ASSERT_EQ(BDS_ExchangeCommandWithBiometricDevice(0, l_start, l_answer), 0);
  EXPECT_TRUE(waitFor([] { return capture().m_bytes > 0; }));
}

TEST_F(CabletTest, ClosingOneSessionLeavesTheOthersAbleToExchange) {
  auto l_first = plug(fastConfig());
  auto l_second = plug(fastConfig());
  ASSERT_EQ(BDS_OpenAdministrationDeviceSession(0), 0);
  ASSERT_EQ(BDS_OpenAdministrationDeviceSession(1), 0);
  ASSERT_EQ(BDS_CloseAdministrationDeviceSession(0), 0);
  const unsigned char l_autotest[] = {0x70, 0x00};
  unsigned char l_answer[64];
  // The non-zero fill makes the zero expected in byte 2 proof that an answer was really written.
  memset(l_answer, 0x2F, sizeof(l_answer));
  EXPECT_EQ(BDS_ExchangeCommandWithBiometricDevice(1, l_autotest, l_answer), 0);
  EXPECT_EQ(l_answer[2], 0);
  // The autotest is the one command the second scanner saw: neither the opens nor the other
  // session's close sent it anything.
  EXPECT_EQ(l_second->commands().size(), 1u);
}

// The close returns an error because the device is gone, yet it must still join. A std::thread
// left joinable ends the process when it is destroyed or assigned over, so the next open depends
// on this.
TEST_F(CabletTest, ClosingAScannerThatLeftStillJoinsItsThreadAndEmptiesTheSlot) {
  auto l_scanner = plug(fastConfig());
  initSession();
  ASSERT_EQ(BDS_OpenBiometricDeviceSession(0, 0, &m_session), 0);
  EXPECT_TRUE(g_cypressSlots[0].m_receptionThread.joinable());
  l_scanner->unplug();
  EXPECT_EQ(BDS_CloseBiometricDeviceSession(0), RC_INVALID_DEVICE_INDEX);
  EXPECT_FALSE(BDS_Cypress_IsOpen(0));
  EXPECT_FALSE(g_cypressSlots[0].m_receptionThread.joinable());
  l_scanner->replug();
  EXPECT_EQ(BDS_OpenBiometricDeviceSession(0, 0, &m_session), 0) << "the slot is usable again";
  EXPECT_EQ(BDS_CloseBiometricDeviceSession(0), 0);
}

}  // namespace
}  // namespace cablet_test
