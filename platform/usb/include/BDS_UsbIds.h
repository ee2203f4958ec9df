// USB identities of the scanner and of the blank controller it starts as before its firmware
// is loaded. The udev rule in packaging/ grants access to the same pairs.
#pragma once

#define SCANNER_VENDOR_ID 0x1209
#define SCANNER_PRODUCT_ID 0x0001

#define BLANK_CONTROLLER_VENDOR_ID 0x04B4
#define BLANK_CONTROLLER_PRODUCT_ID 0x8613

// Interface class of USB devices in plug-event names ("\\?\USB#VID_vvvv&PID_pppp#...#{class}").
#define USB_DEVICE_INTERFACE_CLASS "{A5DCBF10-6530-11D2-901F-00C04FB951ED}"
