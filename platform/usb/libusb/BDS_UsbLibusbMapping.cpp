/*
 * Translates libusb's error codes, descriptors and transfer records into the device layer's result
 * codes, endpoint records and byte counts. The functions keep no state and write solely through
 * the pointers they are given. A stream transfer meets two of them: one lays it out before it is
 * submitted, the other reads it once its status is set. The packet lengths laid down by the first
 * are the limits the second applies.
 */
#include "BDS_UsbLibusbMapping.h"

#include <string.h>

int BDS_UsbLibusb_Result(int i_libusbError) {
  switch (i_libusbError) {
    case LIBUSB_SUCCESS: return BDS_USB_OK;
    case LIBUSB_ERROR_TIMEOUT: return BDS_USB_TIMEOUT;
    case LIBUSB_ERROR_NO_DEVICE:
    case LIBUSB_ERROR_NOT_FOUND: return BDS_USB_NO_DEVICE;
    case LIBUSB_ERROR_PIPE: return BDS_USB_STALL;
    case LIBUSB_ERROR_BUSY: return BDS_USB_BUSY;
    case LIBUSB_ERROR_OVERFLOW: return BDS_USB_OVERFLOW;
    case LIBUSB_ERROR_INTERRUPTED: return BDS_USB_CANCELLED;
    default: return BDS_USB_ERROR;
  }
}

int BDS_UsbLibusb_AltSettingCount(const struct libusb_config_descriptor* i_config) {
  if (!i_config || i_config->bNumInterfaces < 1 || !i_config->interface) return 0;
  const int l_settings = i_config->interface[0].num_altsetting;
  // num_altsetting counts setting 0 too, so 2 settings give 1 and a lone setting gives 0.
  return l_settings > 1 ? l_settings - 1 : 0;
}

int BDS_UsbLibusb_Endpoints(const struct libusb_interface_descriptor* i_setting,
                            BDS_UsbEndpoint* o_endpoints, int i_capacity) {
  if (!o_endpoints || i_capacity < 1) return 0;
  // Endpoint 0 has no endpoint descriptor, so its record is made here. It uses one slot of
  // i_capacity: a capacity of 4 leaves room for three described endpoints.
  o_endpoints[0] = BDS_UsbEndpoint{0x00, BDS_USB_TYPE_CONTROL, 64};
  int l_count = 1;
  if (!i_setting || !i_setting->endpoint) return l_count;
  for (int l_i = 0; l_i < i_setting->bNumEndpoints && l_count < i_capacity; ++l_i) {
    const struct libusb_endpoint_descriptor& l_e = i_setting->endpoint[l_i];
    // The mask drops the synchronisation and usage bits above the type, so 0x15 becomes 1. The
    // packet size is passed on as it stands, including any high-bandwidth bits.
    o_endpoints[l_count++] = BDS_UsbEndpoint{
        l_e.bEndpointAddress, (unsigned char)(l_e.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK),
        l_e.wMaxPacketSize};
  }
  return l_count;
}

int BDS_UsbLibusb_Text(const unsigned char* i_descriptor, int i_length, char* o_text, int i_size) {
  if (!o_text || i_size <= 0) return BDS_USB_ERROR;
  o_text[0] = '\0';
  if (!i_descriptor || i_length < 2 || i_descriptor[1] != LIBUSB_DT_STRING) return BDS_USB_ERROR;
  int l_end = i_descriptor[0] < i_length ? i_descriptor[0] : i_length;
  int l_n = 0;
  // Both bytes of a character must lie before l_end, so an odd trailing byte is dropped. One place
  // in o_text stays free for the terminator.
  for (int l_at = 2; l_at + 1 < l_end && l_n < i_size - 1; l_at += 2) {
    const unsigned int l_char = i_descriptor[l_at] | (i_descriptor[l_at + 1] << 8);
    if (l_char == 0) break;
    o_text[l_n++] = l_char < 0x80 ? (char)l_char : '?';
  }
  o_text[l_n] = '\0';
  return l_n;
}

void BDS_UsbLibusb_FillStream(struct libusb_transfer* io_transfer, libusb_device_handle* i_handle,
                              unsigned char i_address, int i_packets, unsigned char* i_buffer,
                              int i_size, libusb_transfer_cb_fn i_callback, void* i_context) {
  if (i_packets > 0) {
    libusb_fill_iso_transfer(io_transfer, i_handle, i_address, i_buffer, i_size, i_packets,
                             i_callback, i_context, 0);
    // This must follow the fill, which sets the packet count it loops over. The division rounds
    // down, so a remainder at the end of the buffer belongs to no packet.
    libusb_set_iso_packet_lengths(io_transfer, (unsigned int)(i_size / i_packets));
  } else {
    libusb_fill_bulk_transfer(io_transfer, i_handle, i_address, i_buffer, i_size, i_callback,
                              i_context, 0);
  }
}

int BDS_UsbLibusb_Outcome(const struct libusb_transfer* i_transfer, int* o_length,
                          int* o_packetLengths) {
  *o_length = 0;
  switch (i_transfer->status) {
    case LIBUSB_TRANSFER_COMPLETED: break;
    case LIBUSB_TRANSFER_TIMED_OUT: return BDS_USB_TIMEOUT;
    case LIBUSB_TRANSFER_CANCELLED: return BDS_USB_CANCELLED;
    case LIBUSB_TRANSFER_STALL: return BDS_USB_STALL;
    case LIBUSB_TRANSFER_NO_DEVICE: return BDS_USB_NO_DEVICE;
    case LIBUSB_TRANSFER_OVERFLOW: return BDS_USB_OVERFLOW;
    default: return BDS_USB_ERROR;
  }
  if (i_transfer->type != LIBUSB_TRANSFER_TYPE_ISOCHRONOUS) {
    *o_length = i_transfer->actual_length;
    return BDS_USB_OK;
  }
  // The total is a sum, not the extent of the data: each packet stays at its slot's offset, so a
  // short packet leaves a gap behind it.
  for (int l_k = 0; l_k < i_transfer->num_iso_packets; ++l_k) {
    const struct libusb_iso_packet_descriptor& l_p = i_transfer->iso_packet_desc[l_k];
    // A packet counts only up to its own slot, whatever the controller reports.
    int l_n = l_p.status == LIBUSB_TRANSFER_COMPLETED ? (int)l_p.actual_length : 0;
    if (l_n > (int)l_p.length) l_n = (int)l_p.length;
    if (o_packetLengths) o_packetLengths[l_k] = l_n;
    *o_length += l_n;
  }
  return BDS_USB_OK;
}
