// Any text as "Dravik.ini" at an open of the emulated scanner: the stream goes bulk or
// isochronous, whatever the file holds.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "BDS_Cypress.h"
#include "DravikEmulator.h"

namespace {

// The scanner's serial starts with the prefix that makes isochronous the default. The list and
// the device stay open for the whole run.
BDS_UsbDevice* scanner() {
  static BDS_UsbDeviceList* s_list = nullptr;
  static BDS_UsbDevice* s_device = [] {
    setenv("DRAVIK_USB", "emulated", 1);
    dravik_emulator::resetBus();
    dravik_emulator::ScannerConfig l_config;
    l_config.m_serial = "293583634001";
    dravik_emulator::plugScanner(l_config);
    BDS_UsbDevice* l_device = nullptr;
    if (BDS_Usb_ListDevices(&s_list) != BDS_USB_OK ||
        BDS_Usb_Open(s_list, 0, &l_device) != BDS_USB_OK)
      abort();
    return l_device;
  }();
  return s_device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* i_data, size_t i_size) {
  static CypressDeviceSlot s_slot;
  s_slot.m_device = scanner();
  FILE* l_file = fopen("Dravik.ini", "wb");
  if (!l_file) return 0;
  fwrite(i_data, 1, i_size, l_file);
  fclose(l_file);
  BDS_Cypress_ForgetOptionFile();
  s_slot.m_usbMode = -1;
  BDS_Cypress_SelectUSBMode(&s_slot);
  unlink("Dravik.ini");
  if (s_slot.m_usbMode != CYPRESS_MODE_BULK && s_slot.m_usbMode != CYPRESS_MODE_ISO) abort();
  return 0;
}
