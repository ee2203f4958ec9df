// The identity check of plug events: device interface names of the form
// \\?\USB#VID_vvvv&PID_pppp#instance#{class}.
#pragma once

#include <stdint.h>

// 0 with the two identifiers, or -1 with *o_message naming what is missing.
int ParseUsbDeviceIds(const char* i_text, uint16_t* o_vendor, uint16_t* o_product,
                      const char** o_message);
// True for a USB device with the scanner's vendor and product identifiers.
bool IsScannerDeviceName(const char* i_name);
