// The three texts of a device's descriptor.
#include "BDS_Cypress.h"

#include <string.h>

void BDS_Cypress_GetDeviceStrings(BDS_UsbDevice* i_device,
                                  BDS_BiometricDeviceDescriptor* o_descriptor) {
  memset(o_descriptor, 0, sizeof(*o_descriptor));
  BDS_Usb_GetString(i_device, BDS_USB_STRING_MANUFACTURER, o_descriptor->m_vendorName,
                    (int)sizeof(o_descriptor->m_vendorName));
  BDS_Usb_GetString(i_device, BDS_USB_STRING_PRODUCT, o_descriptor->m_deviceName,
                    (int)sizeof(o_descriptor->m_deviceName));
  BDS_Usb_GetString(i_device, BDS_USB_STRING_SERIAL, o_descriptor->m_serialNumber,
                    (int)sizeof(o_descriptor->m_serialNumber));
}
