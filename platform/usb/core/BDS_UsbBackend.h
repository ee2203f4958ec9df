// What a back-end of the USB device layer provides. Every object a back-end hands out derives
// from the matching base record below, which names its back-end.
//
// Lock order of the USB layer: the plug lock (BDS_Usb.cpp), then a back-end's delivery lock
// (libusb: its plug state; emulated: the emulator's bus), under which plug callbacks run; a
// libusb device's lock, then a transfer's life lock (BDS_UsbTransferLife.h), a leaf. A
// completion takes the two one after the other, never together.
#pragma once

#include "BDS_Usb.h"

struct BDS_UsbBackend {
  int (*m_listDevices)(BDS_UsbDeviceList** o_list);
  int (*m_listCount)(const BDS_UsbDeviceList* i_list);
  void (*m_freeList)(BDS_UsbDeviceList* i_list);
  int (*m_listLocation)(const BDS_UsbDeviceList* i_list, int i_index, char* o_location, int i_size);
  int (*m_open)(BDS_UsbDeviceList* i_list, int i_index, BDS_UsbDevice** o_device);
  void (*m_close)(BDS_UsbDevice* i_device);
  int (*m_reset)(BDS_UsbDevice* i_device);
  int (*m_isPresent)(BDS_UsbDevice* i_device);
  int (*m_getIds)(BDS_UsbDevice* i_device, uint16_t* o_vendor, uint16_t* o_product);
  int (*m_altSettingCount)(BDS_UsbDevice* i_device);
  int (*m_currentAltSetting)(BDS_UsbDevice* i_device);
  int (*m_selectAltSetting)(BDS_UsbDevice* i_device, int i_setting);
  int (*m_getEndpoints)(BDS_UsbDevice* i_device, BDS_UsbEndpoint* o_endpoints, int i_capacity);
  int (*m_getString)(BDS_UsbDevice* i_device, int i_which, char* o_text, int i_size);
  int (*m_bulkTransfer)(BDS_UsbDevice* i_device, unsigned char i_address, unsigned char* io_data,
                        int i_length, unsigned int i_timeoutMs, int* o_transferred);
  int (*m_controlTransfer)(BDS_UsbDevice* i_device, uint8_t i_requestType, uint8_t i_request,
                           uint16_t i_value, uint16_t i_index, unsigned char* io_data,
                           uint16_t i_length, unsigned int i_timeoutMs);
  int (*m_transferCreate)(BDS_UsbDevice* i_device, unsigned char i_address, int i_type, int i_size,
                          int i_packets, BDS_UsbTransfer** o_transfer);
  int (*m_transferSubmit)(BDS_UsbTransfer* i_transfer);
  int (*m_transferWait)(BDS_UsbTransfer* i_transfer, unsigned int i_timeoutMs);
  int (*m_transferFinish)(BDS_UsbTransfer* i_transfer, int* o_length, int* o_packetLengths);
  int (*m_abortEndpoint)(BDS_UsbDevice* i_device, unsigned char i_address);
  void (*m_transferFree)(BDS_UsbTransfer* i_transfer);
  int (*m_startPlugNotification)(BDS_UsbPlugCallback i_callback, void* i_context);
  void (*m_stopPlugNotification)(void);
};

struct BDS_UsbDeviceList {
  const BDS_UsbBackend* m_backend;
};

struct BDS_UsbDevice {
  const BDS_UsbBackend* m_backend;
};

struct BDS_UsbTransfer {
  const BDS_UsbBackend* m_backend;
  unsigned char* m_buffer;
};

// The two back-ends.
const BDS_UsbBackend* BDS_UsbLibusb_Backend();
const BDS_UsbBackend* BDS_UsbEmulated_Backend();
