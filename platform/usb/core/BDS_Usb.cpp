// Dispatch of the USB device layer to the back-end that DRAVIK_USB names.
#include "BDS_UsbBackend.h"

#include <mutex>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The variable is read afresh at each listing. Just the exact text "emulated" picks the emulated
// back-end; unset or any other text gives libusb. Later calls follow the m_backend stored in the
// list, device or transfer, so a change of the variable does not mix back-ends within one object.
const BDS_UsbBackend* selectBackend() {
  const char* l_name = getenv("DRAVIK_USB");
  if (l_name && strcmp(l_name, "emulated") == 0) return BDS_UsbEmulated_Backend();
  return BDS_UsbLibusb_Backend();
}

// Plug notification listens to both buses: it is often started before DRAVIK_USB is looked at
// (by a library's load-time hook), and the emulated bus has events only where it is used.
std::mutex g_m_plugLock;
// The three flags are read and written under g_m_plugLock. The other two record which back-end
// accepted the callback, so that the stop reaches exactly those.
bool g_b_plugStarted = false;
bool g_b_plugLibusb = false;
bool g_b_plugEmulated = false;

}  // namespace

int BDS_Usb_ListDevices(BDS_UsbDeviceList** o_list) {
  // Functions with an output pointer check it first and then clear it, so a caller that ignores
  // the error code finds null and not an old value.
  if (!o_list) return BDS_USB_ERROR;
  *o_list = nullptr;
  return selectBackend()->m_listDevices(o_list);
}

int BDS_Usb_ListCount(const BDS_UsbDeviceList* i_list) {
  return i_list ? i_list->m_backend->m_listCount(i_list) : 0;
}

void BDS_Usb_FreeList(BDS_UsbDeviceList* i_list) {
  if (i_list) i_list->m_backend->m_freeList(i_list);
}

int BDS_Usb_ListLocation(const BDS_UsbDeviceList* i_list, int i_index, char* o_location,
                         int i_size) {
  if (!o_location || i_size <= 0) return BDS_USB_ERROR;
  // The text is made empty before the list and index are checked, so a caller who prints it after
  // a failure reads an empty string.
  o_location[0] = '\0';
  if (!i_list || i_index < 0 || i_index >= BDS_Usb_ListCount(i_list)) return BDS_USB_NO_DEVICE;
  return i_list->m_backend->m_listLocation(i_list, i_index, o_location, i_size);
}

int BDS_Usb_Open(BDS_UsbDeviceList* i_list, int i_index, BDS_UsbDevice** o_device) {
  if (!o_device) return BDS_USB_ERROR;
  *o_device = nullptr;
  // A null list, a negative index and one past the end all count as a missing device. Back-ends
  // therefore receive an index within their own count.
  if (!i_list || i_index < 0 || i_index >= BDS_Usb_ListCount(i_list)) return BDS_USB_NO_DEVICE;
  return i_list->m_backend->m_open(i_list, i_index, o_device);
}

void BDS_Usb_Close(BDS_UsbDevice* i_device) {
  if (i_device) i_device->m_backend->m_close(i_device);
}

int BDS_Usb_Reset(BDS_UsbDevice* i_device) {
  return i_device ? i_device->m_backend->m_reset(i_device) : BDS_USB_ERROR;
}

int BDS_Usb_IsPresent(BDS_UsbDevice* i_device) {
  return i_device ? i_device->m_backend->m_isPresent(i_device) : 0;
}

int BDS_Usb_GetIds(BDS_UsbDevice* i_device, uint16_t* o_vendor, uint16_t* o_product) {
  if (!i_device || !o_vendor || !o_product) return BDS_USB_ERROR;
  return i_device->m_backend->m_getIds(i_device, o_vendor, o_product);
}

int BDS_Usb_AltSettingCount(BDS_UsbDevice* i_device) {
  return i_device ? i_device->m_backend->m_altSettingCount(i_device) : 0;
}

int BDS_Usb_CurrentAltSetting(BDS_UsbDevice* i_device) {
  return i_device ? i_device->m_backend->m_currentAltSetting(i_device) : 0;
}

int BDS_Usb_SelectAltSetting(BDS_UsbDevice* i_device, int i_setting) {
  // A negative setting is refused here. Whether the device has the setting is left to the
  // back-end.
  if (!i_device || i_setting < 0) return BDS_USB_ERROR;
  return i_device->m_backend->m_selectAltSetting(i_device, i_setting);
}

int BDS_Usb_GetEndpoints(BDS_UsbDevice* i_device, BDS_UsbEndpoint* o_endpoints, int i_capacity) {
  // The result is a count, so bad arguments give 0 endpoints and not an error code.
  if (!i_device || !o_endpoints || i_capacity <= 0) return 0;
  return i_device->m_backend->m_getEndpoints(i_device, o_endpoints, i_capacity);
}

int BDS_Usb_GetString(BDS_UsbDevice* i_device, int i_which, char* o_text, int i_size) {
  if (!o_text || i_size <= 0) return BDS_USB_ERROR;
  o_text[0] = '\0';
  if (!i_device) return BDS_USB_ERROR;
  return i_device->m_backend->m_getString(i_device, i_which, o_text, i_size);
}

int BDS_Usb_BulkTransfer(BDS_UsbDevice* i_device, unsigned char i_address, unsigned char* io_data,
                         int i_length, unsigned int i_timeoutMs, int* o_transferred) {
  int l_dummy = 0;
  // The back-end is handed a valid pointer even when the caller does not want the count. It is
  // zeroed before the checks, so a refused call reports 0 bytes.
  int* l_transferred = o_transferred ? o_transferred : &l_dummy;
  *l_transferred = 0;
  // A null buffer is allowed for a transfer of length 0, for instance an empty packet. Negative
  // lengths are refused here because the back-ends take a signed int.
  if (!i_device || (!io_data && i_length > 0) || i_length < 0) return BDS_USB_ERROR;
  return i_device->m_backend->m_bulkTransfer(i_device, i_address, io_data, i_length, i_timeoutMs,
                                             l_transferred);
}

int BDS_Usb_ControlTransfer(BDS_UsbDevice* i_device, uint8_t i_requestType, uint8_t i_request,
                            uint16_t i_value, uint16_t i_index, unsigned char* io_data,
                            uint16_t i_length, unsigned int i_timeoutMs) {
  // i_length is unsigned here, so unlike the bulk call there is no negative case to refuse.
  if (!i_device || (!io_data && i_length > 0)) return BDS_USB_ERROR;
  return i_device->m_backend->m_controlTransfer(i_device, i_requestType, i_request, i_value,
                                                i_index, io_data, i_length, i_timeoutMs);
}

int BDS_Usb_TransferCreate(BDS_UsbDevice* i_device, unsigned char i_address, int i_type, int i_size,
                           int i_packets, BDS_UsbTransfer** o_transfer) {
  if (!o_transfer) return BDS_USB_ERROR;
  *o_transfer = nullptr;
  if (!i_device || i_size <= 0) return BDS_USB_ERROR;
  if (i_type == BDS_USB_TYPE_ISO) {
    // An isochronous buffer is split into packets of equal size: 3072 bytes in 3 packets give 1024
    // each, while 3000 bytes in 7 leave a rest of 4 and are refused. The test for a count of 0 or
    // less must stay first, since the remainder would otherwise divide by zero.
    if (i_packets <= 0 || i_packets > BDS_USB_MAX_PACKETS || i_size % i_packets != 0)
      return BDS_USB_ERROR;
  } else if (i_type == BDS_USB_TYPE_BULK) {
    // Bulk transfers have no packets, so whatever the caller passed is replaced by 0 before the
    // back-end sees it.
    i_packets = 0;
  } else {
    return BDS_USB_ERROR;
  }
  return i_device->m_backend->m_transferCreate(i_device, i_address, i_type, i_size, i_packets,
                                               o_transfer);
}

unsigned char* BDS_Usb_TransferBuffer(BDS_UsbTransfer* i_transfer) {
  // Read straight from the base record without asking the back-end, so a back-end has to fill in
  // m_buffer when it creates the transfer.
  return i_transfer ? i_transfer->m_buffer : nullptr;
}

int BDS_Usb_TransferSubmit(BDS_UsbTransfer* i_transfer) {
  return i_transfer ? i_transfer->m_backend->m_transferSubmit(i_transfer) : BDS_USB_ERROR;
}

int BDS_Usb_TransferWait(BDS_UsbTransfer* i_transfer, unsigned int i_timeoutMs) {
  return i_transfer ? i_transfer->m_backend->m_transferWait(i_transfer, i_timeoutMs)
                    : BDS_USB_ERROR;
}

int BDS_Usb_TransferFinish(BDS_UsbTransfer* i_transfer, int* o_length, int* o_packetLengths) {
  int l_dummy = 0;
  // As in the bulk call, the back-end gets a valid length pointer. o_packetLengths is passed on
  // unchanged and may be null, so a back-end has to allow for that.
  int* l_length = o_length ? o_length : &l_dummy;
  *l_length = 0;
  if (!i_transfer) return BDS_USB_ERROR;
  return i_transfer->m_backend->m_transferFinish(i_transfer, l_length, o_packetLengths);
}

int BDS_Usb_AbortEndpoint(BDS_UsbDevice* i_device, unsigned char i_address) {
  return i_device ? i_device->m_backend->m_abortEndpoint(i_device, i_address) : BDS_USB_ERROR;
}

void BDS_Usb_TransferFree(BDS_UsbTransfer* i_transfer) {
  if (i_transfer) i_transfer->m_backend->m_transferFree(i_transfer);
}

int BDS_Usb_StartPlugNotification(BDS_UsbPlugCallback i_callback, void* i_context) {
  if (!i_callback) return BDS_USB_ERROR;
  // The lock is held across both starts, so a concurrent stop sees either none or all of the
  // result. Plug callbacks run under a back-end's delivery lock, which comes after this one in the
  // lock order, so a callback must not call the start or stop function.
  std::lock_guard<std::mutex> l_lock(g_m_plugLock);
  // A second start is refused and leaves the first callback in place. It takes a stop before
  // another callback can be set.
  if (g_b_plugStarted) return BDS_USB_BUSY;
  g_b_plugLibusb = BDS_UsbLibusb_Backend()->m_startPlugNotification(i_callback, i_context) ==
                   BDS_USB_OK;
  g_b_plugEmulated = BDS_UsbEmulated_Backend()->m_startPlugNotification(i_callback, i_context) ==
                     BDS_USB_OK;
  // One working back-end is enough. If libusb cannot start but the emulated bus can, the call
  // still succeeds; it fails when neither does, and can then be tried again.
  g_b_plugStarted = g_b_plugLibusb || g_b_plugEmulated;
  return g_b_plugStarted ? BDS_USB_OK : BDS_USB_ERROR;
}

void BDS_Usb_StopPlugNotification(void) {
  std::lock_guard<std::mutex> l_lock(g_m_plugLock);
  // Stopping without a start does nothing, as both flags are false. Clearing them below lets
  // notification be started anew.
  if (g_b_plugLibusb) BDS_UsbLibusb_Backend()->m_stopPlugNotification();
  if (g_b_plugEmulated) BDS_UsbEmulated_Backend()->m_stopPlugNotification();
  g_b_plugStarted = g_b_plugLibusb = g_b_plugEmulated = false;
}

int BDS_Usb_FormatDeviceName(uint16_t i_vendor, uint16_t i_product, const char* i_instance,
                             char* o_name, int i_size) {
  if (!o_name || i_size <= 0) return 0;
  // Vendor and product are padded to four upper-case hex digits: 0x1234 and 0xAB give
  // "VID_1234&PID_00AB". A null instance leaves its field empty but keeps both '#' separators.
  const int l_n = snprintf(o_name, (size_t)i_size, "\\\\?\\USB#VID_%04X&PID_%04X#%s#%s", i_vendor,
                           i_product, i_instance ? i_instance : "", USB_DEVICE_INTERFACE_CLASS);
  if (l_n < 0) {
    o_name[0] = '\0';
    return 0;
  }
  // snprintf returns the length the full name would have, not what it stored. A name of 80
  // characters in a buffer of 32 is cut to 31 plus the terminator, and 31 is returned.
  return l_n < i_size ? l_n : i_size - 1;
}
