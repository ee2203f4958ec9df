// The process's libusb context and the thread that runs its events (transfer completions and
// hotplug callbacks). Both live for the process.
#pragma once

#include <libusb.h>

// Null when libusb cannot be initialised (no USB on this machine).
libusb_context* BDS_UsbLibusb_Context();
// Our devices: the scanner's and the blank controller's identities.
bool BDS_UsbLibusb_IsOurs(uint16_t i_vendor, uint16_t i_product);
