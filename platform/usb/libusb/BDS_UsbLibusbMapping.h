// How the libusb back-end maps libusb's records onto the device layer's: endpoint lists from
// interface descriptors, narrow texts from string descriptors, the stream transfers' layout and
// their outcomes. Pure functions, so they are tested without a device.
#pragma once

#include <libusb.h>

#include "BDS_Usb.h"

// Result code of a libusb error code.
int BDS_UsbLibusb_Result(int i_libusbError);
// Alternate settings of interface 0 beyond setting 0.
int BDS_UsbLibusb_AltSettingCount(const struct libusb_config_descriptor* i_config);
// The control endpoint, then the endpoints of the setting; returns the count written.
int BDS_UsbLibusb_Endpoints(const struct libusb_interface_descriptor* i_setting,
                            BDS_UsbEndpoint* o_endpoints, int i_capacity);
// Narrow text of a raw string descriptor (length, type 3, UTF-16LE characters): characters
// outside ASCII become '?'; at most i_size - 1 characters. Returns the length, or BDS_USB_ERROR
// for a malformed descriptor (o_text then "").
int BDS_UsbLibusb_Text(const unsigned char* i_descriptor, int i_length, char* o_text, int i_size);
// Lays out a stream transfer on i_buffer: bulk, or i_packets isochronous packets of equal size.
void BDS_UsbLibusb_FillStream(struct libusb_transfer* io_transfer, libusb_device_handle* i_handle,
                              unsigned char i_address, int i_packets, unsigned char* i_buffer,
                              int i_size, libusb_transfer_cb_fn i_callback, void* i_context);
// Outcome of a completed transfer: 0 with the byte count (and each packet's length) or a failure.
int BDS_UsbLibusb_Outcome(const struct libusb_transfer* i_transfer, int* o_length,
                          int* o_packetLengths);
