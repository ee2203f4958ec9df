// The choice between bulk and isochronous transfer of the image stream, at every open.
#include "BDS_OSIni.h"
#include "BDS_Cypress.h"

#include <string.h>

namespace {

// The option text read from "Dravik.ini" (16 characters), kept once read successfully.
std::mutex g_m_optionLock;
char g_s_usbMode[16] = "Default";
bool g_b_optionFileRead = false;

const char g_s_isoSerialPrefix[] = "293583634";

}  // namespace

void BDS_Cypress_ForgetOptionFile() {
  std::lock_guard<std::mutex> l_lock(g_m_optionLock);
  strcpy(g_s_usbMode, "Default");
  g_b_optionFileRead = false;
}

void BDS_Cypress_SelectUSBMode(CypressDeviceSlot* io_slot) {
  if (BDS_Usb_AltSettingCount(io_slot->m_device) <= 0) {
    io_slot->m_usbMode = CYPRESS_MODE_BULK;
    return;
  }
  char l_mode[sizeof(g_s_usbMode)];
  {
    std::lock_guard<std::mutex> l_lock(g_m_optionLock);
    if (!g_b_optionFileRead) {
      char l_value[sizeof(g_s_usbMode)] = "";
      BDS_OS_ReadIniString("Dravik.ini", "USB", "USBMode", "", l_value, sizeof(l_value));
      if (l_value[0] != '\0') {
        strcpy(g_s_usbMode, l_value);
        g_b_optionFileRead = true;
      } else {
        strcpy(g_s_usbMode, "Default");
      }
    }
    strcpy(l_mode, g_s_usbMode);
  }
  if (BDS_OS_SameTextNoCase(l_mode, "Iso")) {
    io_slot->m_usbMode = CYPRESS_MODE_ISO;
  } else if (BDS_OS_SameTextNoCase(l_mode, "Bulk")) {
    io_slot->m_usbMode = CYPRESS_MODE_BULK;
  } else {
    BDS_BiometricDeviceDescriptor l_strings;
    BDS_Cypress_GetDeviceStrings(io_slot->m_device, &l_strings);
    io_slot->m_usbMode =
        strncmp(l_strings.m_serialNumber, g_s_isoSerialPrefix, sizeof(g_s_isoSerialPrefix) - 1) == 0
            ? CYPRESS_MODE_ISO
            : CYPRESS_MODE_BULK;
  }
}
