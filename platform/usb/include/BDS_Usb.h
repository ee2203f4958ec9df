// The USB device layer: the operations Cablet needs of a USB access library, behind one flat
// interface with two back-ends. DRAVIK_USB picks the back-end each time a device list is taken:
// "libusb" (default, the real bus) or "emulated" (emulator/). Plug notification listens to both.
#pragma once

#include <stdint.h>

#include "BDS_UsbIds.h"

#ifdef __cplusplus
extern "C" {
#endif

// Results: 0 or a byte count on success, BDS_USB_* below on failure.
#define BDS_USB_OK 0
#define BDS_USB_ERROR (-1)
#define BDS_USB_TIMEOUT (-2)
#define BDS_USB_NO_DEVICE (-3)
#define BDS_USB_CANCELLED (-4)
#define BDS_USB_STALL (-5)
#define BDS_USB_BUSY (-6)
#define BDS_USB_OVERFLOW (-7)

// Endpoint transfer types (bmAttributes bits 0-1).
#define BDS_USB_TYPE_CONTROL 0
#define BDS_USB_TYPE_ISO 1
#define BDS_USB_TYPE_BULK 2
#define BDS_USB_TYPE_INTERRUPT 3

#define BDS_USB_MAX_ENDPOINTS 32
#define BDS_USB_MAX_PACKETS 64
#define BDS_USB_TEXT_SIZE 256  // string descriptors: 255 characters and a terminator

// String descriptors of a device.
#define BDS_USB_STRING_MANUFACTURER 1
#define BDS_USB_STRING_PRODUCT 2
#define BDS_USB_STRING_SERIAL 3

// Control request directions (bmRequestType of a vendor request to the device).
#define BDS_USB_VENDOR_OUT 0x40
#define BDS_USB_VENDOR_IN 0xC0

// Plug events, with the codes Cablet reports.
#define BDS_USB_ARRIVAL 0x8000
#define BDS_USB_REMOVAL 0x8004

typedef struct BDS_UsbEndpoint {
  unsigned char m_address;
  unsigned char m_type;
  uint16_t m_maxPacketSize;
} BDS_UsbEndpoint;

typedef struct BDS_UsbDeviceList BDS_UsbDeviceList;
typedef struct BDS_UsbDevice BDS_UsbDevice;
typedef struct BDS_UsbTransfer BDS_UsbTransfer;

// ---- device list: the plugged scanners and blank controllers, in a stable order ------------
int BDS_Usb_ListDevices(BDS_UsbDeviceList** o_list);
int BDS_Usb_ListCount(const BDS_UsbDeviceList* i_list);
void BDS_Usb_FreeList(BDS_UsbDeviceList* i_list);
// Where entry i_index sits on the bus (the port it is plugged into): stays the same while the
// device leaves and comes back with another identity. Returns the length, or a failure.
int BDS_Usb_ListLocation(const BDS_UsbDeviceList* i_list, int i_index, char* o_location,
                         int i_size);

// ---- one device ----------------------------------------------------------------------------
// Opens entry i_index of the list and claims its interface 0.
int BDS_Usb_Open(BDS_UsbDeviceList* i_list, int i_index, BDS_UsbDevice** o_device);
// Cancels what is still queued, waits for it, releases the interface and closes.
void BDS_Usb_Close(BDS_UsbDevice* i_device);
int BDS_Usb_Reset(BDS_UsbDevice* i_device);
// 1 while the device is still on the bus.
int BDS_Usb_IsPresent(BDS_UsbDevice* i_device);
int BDS_Usb_GetIds(BDS_UsbDevice* i_device, uint16_t* o_vendor, uint16_t* o_product);
// Alternate settings of interface 0 beyond setting 0.
int BDS_Usb_AltSettingCount(BDS_UsbDevice* i_device);
int BDS_Usb_CurrentAltSetting(BDS_UsbDevice* i_device);
int BDS_Usb_SelectAltSetting(BDS_UsbDevice* i_device, int i_setting);
// Endpoints of the current alternate setting, the control endpoint first; returns the count.
int BDS_Usb_GetEndpoints(BDS_UsbDevice* i_device, BDS_UsbEndpoint* o_endpoints, int i_capacity);
// Narrow text of a string descriptor, at most i_size - 1 characters and a terminator; an absent
// string gives "". Returns the length or a failure.
int BDS_Usb_GetString(BDS_UsbDevice* i_device, int i_which, char* o_text, int i_size);

// Synchronous bulk transfer (direction from bit 7 of the address); *o_transferred gets the byte
// count actually moved, also when the result is a failure.
int BDS_Usb_BulkTransfer(BDS_UsbDevice* i_device, unsigned char i_address, unsigned char* io_data,
                         int i_length, unsigned int i_timeoutMs, int* o_transferred);
// Vendor request on the control endpoint; returns the bytes moved or a failure.
int BDS_Usb_ControlTransfer(BDS_UsbDevice* i_device, uint8_t i_requestType, uint8_t i_request,
                            uint16_t i_value, uint16_t i_index, unsigned char* io_data,
                            uint16_t i_length, unsigned int i_timeoutMs);

// ---- queued stream transfers ---------------------------------------------------------------
// A transfer owns its buffer of i_size bytes; an isochronous one is cut into i_packets packets
// of i_size / i_packets bytes (packet k at offset k * packet size).
int BDS_Usb_TransferCreate(BDS_UsbDevice* i_device, unsigned char i_address, int i_type, int i_size,
                           int i_packets, BDS_UsbTransfer** o_transfer);
unsigned char* BDS_Usb_TransferBuffer(BDS_UsbTransfer* i_transfer);
// Queues the transfer; BDS_USB_BUSY while it is still queued.
int BDS_Usb_TransferSubmit(BDS_UsbTransfer* i_transfer);
// 0 once the transfer has completed (also by failure or cancel), BDS_USB_TIMEOUT otherwise.
int BDS_Usb_TransferWait(BDS_UsbTransfer* i_transfer, unsigned int i_timeoutMs);
// Takes the completed outcome: 0 with the byte count (and each packet's length into
// o_packetLengths, which holds the transfer's packet count) or the failure; the transfer is idle
// again. BDS_USB_BUSY while it has not completed.
int BDS_Usb_TransferFinish(BDS_UsbTransfer* i_transfer, int* o_length, int* o_packetLengths);
// Cancels every queued transfer of the endpoint; each still completes (cancelled) later.
int BDS_Usb_AbortEndpoint(BDS_UsbDevice* i_device, unsigned char i_address);
// Frees an idle transfer at once; one still queued is cancelled and freed when its completion
// comes (or when its device closes), so its buffer is never freed under the controller.
void BDS_Usb_TransferFree(BDS_UsbTransfer* i_transfer);

// ---- plug notification ---------------------------------------------------------------------
// i_name has the form \\?\USB#VID_vvvv&PID_pppp#instance#{class} for every USB device. The
// callback runs on the back-ends' threads, or on the thread that plugs an emulated scanner.
typedef void (*BDS_UsbPlugCallback)(int i_event, const char* i_name, void* i_context);
int BDS_Usb_StartPlugNotification(BDS_UsbPlugCallback i_callback, void* i_context);
// Returns when no callback runs any more.
void BDS_Usb_StopPlugNotification(void);

// Formats a plug-event name; returns its length (truncated to i_size - 1).
int BDS_Usb_FormatDeviceName(uint16_t i_vendor, uint16_t i_product, const char* i_instance,
                             char* o_name, int i_size);

#ifdef __cplusplus
}
#endif
