// Enumeration: every device of the scanner's (or the blank controller's) identity is asked for
// its firmware version, brought up when it needs it, and described.
#include "BDS_CabletLog.h"
#include "BDS_CabletTiming.h"
#include "BDS_Cypress.h"
#include "BDS_CypressEnumerate.h"
#include "BDS_CypressFirmware.h"
#include "BDS_UsbIds.h"

#include <string.h>
#include <unistd.h>

#include <string>

namespace {

const uint32_t g_u_minimumFirmware = 0x020000;

void closeSlot(CypressDeviceSlot& io_slot) {
  if (io_slot.m_device) BDS_Usb_Close(io_slot.m_device);
  io_slot.m_device = nullptr;
}

// Opens entry i_index of a fresh device list into io_slot and tells where it is plugged in.
bool openInto(CypressDeviceSlot& io_slot, int i_index, std::string* o_location) {
  BDS_UsbDeviceList* l_list = nullptr;
  if (BDS_Usb_ListDevices(&l_list) != BDS_USB_OK) return false;
  BDS_UsbDevice* l_device = nullptr;
  char l_location[128] = "";
  const bool l_opened =
      i_index < BDS_Usb_ListCount(l_list) &&
      BDS_Usb_ListLocation(l_list, i_index, l_location, (int)sizeof(l_location)) >= 0 &&
      BDS_Usb_Open(l_list, i_index, &l_device) == BDS_USB_OK;
  BDS_Usb_FreeList(l_list);
  if (l_opened) {
    io_slot.m_device = l_device;
    *o_location = l_location;
  }
  return l_opened;
}

// Opens the device plugged in at i_location, whatever its place in the list is now: while the
// renumerated device is away, another one may hold its index.
bool reopenAt(CypressDeviceSlot& io_slot, const std::string& i_location) {
  BDS_UsbDeviceList* l_list = nullptr;
  if (BDS_Usb_ListDevices(&l_list) != BDS_USB_OK) return false;
  bool l_opened = false;
  for (int l_i = 0; l_i < BDS_Usb_ListCount(l_list) && !l_opened; ++l_i) {
    char l_location[128] = "";
    if (BDS_Usb_ListLocation(l_list, l_i, l_location, (int)sizeof(l_location)) < 0 ||
        i_location != l_location)
      continue;
    BDS_UsbDevice* l_device = nullptr;
    l_opened = BDS_Usb_Open(l_list, l_i, &l_device) == BDS_USB_OK;
    if (l_opened) io_slot.m_device = l_device;
  }
  BDS_Usb_FreeList(l_list);
  return l_opened;
}

// Renumeration: the device leaves the bus and comes back at the same place.
bool renumerate(CypressDeviceSlot& io_slot, const std::string& i_location) {
  BDS_Usb_ControlTransfer(io_slot.m_device, BDS_USB_VENDOR_OUT, CYPRESS_REQUEST_RENUMERATE, 0, 0,
                          nullptr, 0, BDS_Cablet_Times().m_vendorRequestMs);
  closeSlot(io_slot);
  const BDS_CabletTimes& l_times = BDS_Cablet_Times();
  for (int l_attempt = 0; l_attempt < l_times.m_reopenAttempts; ++l_attempt) {
    usleep(l_times.m_reopenDelayMs * 1000u);
    if (reopenAt(io_slot, i_location)) return true;
  }
  CABLET_LOG(1, "ERROR: device at %s did not come back after renumeration.\n", i_location.c_str());
  return false;
}

bool findCommandEndpoints(CypressDeviceSlot& io_slot) {
  io_slot.m_answerEndpoint =
      BDS_Cypress_FindEndPoint(io_slot.m_device, BDS_USB_TYPE_BULK, CYPRESS_ANSWER_ENDPOINT);
  io_slot.m_commandEndpoint =
      BDS_Cypress_FindEndPoint(io_slot.m_device, BDS_USB_TYPE_BULK, CYPRESS_COMMAND_ENDPOINT);
  return io_slot.m_answerEndpoint >= 0 && io_slot.m_commandEndpoint >= 0;
}

bool bringUp(CypressDeviceSlot& io_slot, int i_index, const std::string& i_location) {
  CABLET_LOG(2, "bringing device %d up\n", i_index);
  BDS_Cypress_DownloadFirmware(io_slot.m_device);
  if (!renumerate(io_slot, i_location)) return false;
  if (BDS_Cypress_CheckEepromHeader(io_slot.m_device) == 1 && !renumerate(io_slot, i_location))
    return false;
  return true;
}

}  // namespace

int BDS_Cypress_GetFirmwareVersion(CypressDeviceSlot* i_slot, unsigned char o_version[3]) {
  static const unsigned char kReadVersion[6] = {0x10, 0x04, 0x00, 0x00, 0x00, 0x03};
  if (BDS_Cypress_SlotSend(i_slot, kReadVersion, (int)sizeof(kReadVersion)) != BDS_USB_OK)
    return -1;
  unsigned char l_answer[CYPRESS_ANSWER_SIZE];
  int l_length = 0;
  BDS_Cypress_SlotRead(i_slot, &l_length, l_answer);
  if (l_length < 6) return -1;  // no answer, or too short to carry a version
  if (l_answer[2] != 0) {
    // The device's failure as it reports it, never 0: that would read as a version.
    const int l_code = (signed char)l_answer[0];
    return l_code != 0 ? l_code : -1;
  }
  memcpy(o_version, l_answer + 3, 3);
  return 0;
}

int BDS_Cypress_CheckEepromHeader(BDS_UsbDevice* i_device) {
  unsigned char l_header[8];
  memset(l_header, 0, sizeof(l_header));
  const int l_read = BDS_Usb_ControlTransfer(i_device, BDS_USB_VENDOR_IN, CYPRESS_REQUEST_EEPROM, 0,
                                             0, l_header, sizeof(l_header),
                                             BDS_Cablet_Times().m_eepromReadMs);
  // Only an EEPROM that was read whole and is blank gets the boot header.
  if (l_read != (int)sizeof(l_header) || l_header[0] != 0xFF) return 0;
  unsigned char l_boot[8] = {0xC0,
                             SCANNER_VENDOR_ID & 0xFF,
                             SCANNER_VENDOR_ID >> 8,
                             SCANNER_PRODUCT_ID & 0xFF,
                             SCANNER_PRODUCT_ID >> 8,
                             0,
                             0,
                             0};
  const int l_written =
      BDS_Usb_ControlTransfer(i_device, BDS_USB_VENDOR_OUT, CYPRESS_REQUEST_EEPROM, 0, 0, l_boot,
                              sizeof(l_boot), BDS_Cablet_Times().m_vendorRequestMs);
  return l_written == (int)sizeof(l_boot) ? 1 : 0;
}

int BDS_Cypress_EnumerateDevices(int* o_count, BDS_BiometricDeviceDescriptor* o_descriptors) {
  CABLET_LOG(2, "entering BDS_Cypress_EnumerateDevices\n");
  if (o_count) *o_count = 0;
  if (!o_count || !o_descriptors) return -1;
  memset(o_descriptors, 0, sizeof(BDS_BiometricDeviceDescriptor) * CYPRESS_MAX_DEVICES);
  BDS_UsbDeviceList* l_list = nullptr;
  if (BDS_Usb_ListDevices(&l_list) != BDS_USB_OK) return 0;
  int l_count = BDS_Usb_ListCount(l_list);
  if (l_count > CYPRESS_MAX_DEVICES) l_count = CYPRESS_MAX_DEVICES;
  BDS_Usb_FreeList(l_list);
  *o_count = l_count;
  for (int l_i = 0; l_i < l_count; ++l_i) {
    // The enumeration's own slot: the table's slots belong to the sessions.
    CypressDeviceSlot l_slot;
    std::string l_location;
    if (!openInto(l_slot, l_i, &l_location)) continue;
    BDS_Usb_Reset(l_slot.m_device);
    unsigned char l_version[3] = {0, 0, 0};
    bool l_current = findCommandEndpoints(l_slot) &&
                     BDS_Cypress_GetFirmwareVersion(&l_slot, l_version) == 0;
    if (l_current) {
      const uint32_t l_number = ((uint32_t)l_version[0] << 16) | ((uint32_t)l_version[1] << 8) |
                                l_version[2];
      CABLET_LOG(2, "device %d firmware version %06X\n", l_i, l_number);
      l_current = l_number >= g_u_minimumFirmware;
    }
    if (!l_current && !bringUp(l_slot, l_i, l_location)) {
      closeSlot(l_slot);
      return -1;
    }
    BDS_Cypress_GetDeviceStrings(l_slot.m_device, &o_descriptors[l_i]);
    closeSlot(l_slot);
  }
  return 0;
}
