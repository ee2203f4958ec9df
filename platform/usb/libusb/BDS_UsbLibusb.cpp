// The libusb back-end: the real bus.
#include "BDS_UsbBackend.h"
#include "BDS_UsbTransferLife.h"
#include "BDS_UsbLibusbContext.h"
#include "BDS_UsbLibusbMapping.h"

#include <stdio.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

struct LibusbList : BDS_UsbDeviceList {
  std::vector<libusb_device*> m_devices;  // referenced
};

struct LibusbTransfer;

// m_queued holds the transfers that libusb has accepted and not yet given back. m_lock guards that
// set, and m_idle signals that it has become empty, which close waits for. m_altSetting records
// the setting chosen through selectAltSetting and is not covered by m_lock.
struct LibusbDevice : BDS_UsbDevice {
  libusb_device* m_device = nullptr;
  libusb_device_handle* m_handle = nullptr;
  uint16_t m_vendor = 0;
  uint16_t m_product = 0;
  int m_altSetting = 0;
  std::mutex m_lock;
  std::condition_variable m_idle;
  std::set<LibusbTransfer*> m_queued;
};

// m_storage is the memory libusb reads or fills while the transfer is queued, so the object must
// live until onComplete has run, even if its user has already freed it.
struct LibusbTransfer : BDS_UsbTransfer {
  LibusbDevice* m_device = nullptr;
  libusb_transfer* m_transfer = nullptr;
  std::vector<unsigned char> m_storage;
  int m_packets = 0;
  BDS_UsbTransferLife m_life;
};

const BDS_UsbBackend* backend();

// How long a close waits for cancelled transfers to come back before it gives up the handle.
const auto kCloseDrainTime = std::chrono::seconds(2);

LibusbDevice* device(BDS_UsbDevice* i_device) { return static_cast<LibusbDevice*>(i_device); }
LibusbTransfer* transfer(BDS_UsbTransfer* i_transfer) {
  return static_cast<LibusbTransfer*>(i_transfer);
}

int listDevices(BDS_UsbDeviceList** o_list) {
  libusb_context* l_context = BDS_UsbLibusb_Context();
  if (!l_context) return BDS_USB_ERROR;
  libusb_device** l_all = nullptr;
  const ssize_t l_count = libusb_get_device_list(l_context, &l_all);
  if (l_count < 0) return BDS_UsbLibusb_Result((int)l_count);
  LibusbList* l_list = new LibusbList();
  l_list->m_backend = backend();
  for (ssize_t l_i = 0; l_i < l_count; ++l_i) {
    libusb_device_descriptor l_descriptor;
    // A device whose descriptor cannot be read is left out instead of failing the whole list.
    if (libusb_get_device_descriptor(l_all[l_i], &l_descriptor) != 0) continue;
    if (!BDS_UsbLibusb_IsOurs(l_descriptor.idVendor, l_descriptor.idProduct)) continue;
    l_list->m_devices.push_back(libusb_ref_device(l_all[l_i]));
  }
  // The 1 drops the list's reference on each device, so the devices kept above need their own
  // reference first; freeList gives those back.
  libusb_free_device_list(l_all, 1);
  *o_list = l_list;
  return BDS_USB_OK;
}

int listCount(const BDS_UsbDeviceList* i_list) {
  return (int)static_cast<const LibusbList*>(i_list)->m_devices.size();
}

void freeList(BDS_UsbDeviceList* i_list) {
  LibusbList* l_list = static_cast<LibusbList*>(i_list);
  for (libusb_device* l_device : l_list->m_devices) libusb_unref_device(l_device);
  delete l_list;
}

// Joins the bus number and the port chain from the root: bus 1, ports 2 and 4 give "1-2-4" and 5.
// With i_size 4, "1-2" fills the space, the next snprintf raises l_n to 5 without storing more,
// the loop ends and 3 is returned. A root hub has no ports and gives the bus number alone.
int listLocation(const BDS_UsbDeviceList* i_list, int i_index, char* o_location, int i_size) {
  libusb_device* l_usb = static_cast<const LibusbList*>(i_list)->m_devices[(size_t)i_index];
  uint8_t l_ports[8];
  const int l_depth = libusb_get_port_numbers(l_usb, l_ports, (int)sizeof(l_ports));
  if (l_depth < 0) return BDS_UsbLibusb_Result(l_depth);
  int l_n = snprintf(o_location, (size_t)i_size, "%u", libusb_get_bus_number(l_usb));
  for (int l_i = 0; l_i < l_depth && l_n > 0 && l_n < i_size; ++l_i)
    l_n += snprintf(o_location + l_n, (size_t)(i_size - l_n), "-%u", l_ports[l_i]);
  return l_n < 0 ? BDS_USB_ERROR : (l_n < i_size ? l_n : i_size - 1);
}

int open(BDS_UsbDeviceList* i_list, int i_index, BDS_UsbDevice** o_device) {
  libusb_device* l_usb = static_cast<LibusbList*>(i_list)->m_devices[(size_t)i_index];
  libusb_device_descriptor l_descriptor;
  int l_rc = libusb_get_device_descriptor(l_usb, &l_descriptor);
  if (l_rc != 0) return BDS_UsbLibusb_Result(l_rc);
  libusb_device_handle* l_handle = nullptr;
  l_rc = libusb_open(l_usb, &l_handle);
  if (l_rc != 0) return BDS_UsbLibusb_Result(l_rc);
  // On Linux a kernel driver bound to the interface would make the claim below fail. Where libusb
  // does not support detaching, this call only returns an error, and the claim is still tried.
  libusb_set_auto_detach_kernel_driver(l_handle, 1);
  l_rc = libusb_claim_interface(l_handle, 0);
  if (l_rc != 0) {
    libusb_close(l_handle);
    return BDS_UsbLibusb_Result(l_rc);
  }
  LibusbDevice* l_device = new LibusbDevice();
  l_device->m_backend = backend();
  // The device takes a reference of its own, so m_device stays valid after freeList; close drops
  // it.
  l_device->m_device = libusb_ref_device(l_usb);
  l_device->m_handle = l_handle;
  l_device->m_vendor = l_descriptor.idVendor;
  l_device->m_product = l_descriptor.idProduct;
  *o_device = l_device;
  return BDS_USB_OK;
}

// The caller must hold m_lock. A negative address selects the whole queue; otherwise the direction
// bit counts too, so 0x81 leaves transfers on 0x01 alone. Cancelling only asks: the transfer stays
// in m_queued until onComplete removes it, and that needs m_lock, so the set does not change
// during this loop.
void cancelQueued(LibusbDevice* i_device, int i_address) {
  for (LibusbTransfer* l_transfer : i_device->m_queued)
    if (i_address < 0 || l_transfer->m_transfer->endpoint == (unsigned char)i_address)
      libusb_cancel_transfer(l_transfer->m_transfer);
}

// Cancels the whole queue, then sleeps on m_idle. The wait releases m_lock, which lets onComplete
// empty the set; with nothing queued it returns at once. If the time runs out, the handle, the
// device reference and the object itself are kept, because a late onComplete still locks m_lock
// and erases from m_queued.
void close(BDS_UsbDevice* i_device) {
  LibusbDevice* l_device = device(i_device);
  bool l_drained = false;
  {
    std::unique_lock<std::mutex> l_lock(l_device->m_lock);
    cancelQueued(l_device, -1);
    l_drained = l_device->m_idle.wait_for(l_lock, kCloseDrainTime,
                                          [&] { return l_device->m_queued.empty(); });
  }
  if (!l_drained) return;  // transfers still owned by the controller: keep what they use
  libusb_release_interface(l_device->m_handle, 0);
  libusb_close(l_device->m_handle);
  libusb_unref_device(l_device->m_device);
  delete l_device;
}

int reset(BDS_UsbDevice* i_device) {
  LibusbDevice* l_device = device(i_device);
  l_device->m_altSetting = 0;
  return BDS_UsbLibusb_Result(libusb_reset_device(l_device->m_handle));
}

int isPresent(BDS_UsbDevice* i_device) {
  libusb_device** l_all = nullptr;
  const ssize_t l_count = libusb_get_device_list(BDS_UsbLibusb_Context(), &l_all);
  if (l_count < 0) return 0;
  int l_present = 0;
  for (ssize_t l_i = 0; l_i < l_count; ++l_i)
    if (l_all[l_i] == device(i_device)->m_device) l_present = 1;
  libusb_free_device_list(l_all, 1);
  return l_present;
}

int getIds(BDS_UsbDevice* i_device, uint16_t* o_vendor, uint16_t* o_product) {
  *o_vendor = device(i_device)->m_vendor;
  *o_product = device(i_device)->m_product;
  return BDS_USB_OK;
}

int altSettingCount(BDS_UsbDevice* i_device) {
  libusb_config_descriptor* l_config = nullptr;
  // A configuration that cannot be read counts as having no further settings, not as a failure.
  if (libusb_get_active_config_descriptor(device(i_device)->m_device, &l_config) != 0) return 0;
  const int l_count = BDS_UsbLibusb_AltSettingCount(l_config);
  libusb_free_config_descriptor(l_config);
  return l_count;
}

int currentAltSetting(BDS_UsbDevice* i_device) { return device(i_device)->m_altSetting; }

int selectAltSetting(BDS_UsbDevice* i_device, int i_setting) {
  LibusbDevice* l_device = device(i_device);
  const int l_rc = libusb_set_interface_alt_setting(l_device->m_handle, 0, i_setting);
  // Recorded only on success, so after a refused change getEndpoints and currentAltSetting still
  // describe the earlier setting.
  if (l_rc == 0) l_device->m_altSetting = i_setting;
  return BDS_UsbLibusb_Result(l_rc);
}

// Looks up the recorded alternate setting of interface 0 in the active configuration. If the
// configuration cannot be read or lacks that setting, l_setting stays null and is passed on as
// such. l_setting points into l_config, so the configuration may be freed only after the endpoints
// have been read.
int getEndpoints(BDS_UsbDevice* i_device, BDS_UsbEndpoint* o_endpoints, int i_capacity) {
  LibusbDevice* l_device = device(i_device);
  libusb_config_descriptor* l_config = nullptr;
  const libusb_interface_descriptor* l_setting = nullptr;
  if (libusb_get_active_config_descriptor(l_device->m_device, &l_config) == 0 &&
      l_config->bNumInterfaces > 0 &&
      l_device->m_altSetting < l_config->interface[0].num_altsetting)
    l_setting = &l_config->interface[0].altsetting[l_device->m_altSetting];
  const int l_count = BDS_UsbLibusb_Endpoints(l_setting, o_endpoints, i_capacity);
  if (l_config) libusb_free_config_descriptor(l_config);
  return l_count;
}

int getString(BDS_UsbDevice* i_device, int i_which, char* o_text, int i_size) {
  LibusbDevice* l_device = device(i_device);
  libusb_device_descriptor l_descriptor;
  if (libusb_get_device_descriptor(l_device->m_device, &l_descriptor) != 0) return BDS_USB_ERROR;
  uint8_t l_index = 0;
  switch (i_which) {
    case BDS_USB_STRING_MANUFACTURER: l_index = l_descriptor.iManufacturer; break;
    case BDS_USB_STRING_PRODUCT: l_index = l_descriptor.iProduct; break;
    case BDS_USB_STRING_SERIAL: l_index = l_descriptor.iSerialNumber; break;
    default: return BDS_USB_ERROR;
  }
  // In a device descriptor, index 0 means that the device has no such string, so nothing is
  // requested and the length is 0.
  if (l_index == 0) return 0;
  unsigned char l_raw[255];
  // The first language the device offers.
  int l_rc = libusb_get_string_descriptor(l_device->m_handle, 0, 0, l_raw, (int)sizeof(l_raw));
  // String descriptor 0 lists language codes after a two-byte header, so fewer than 4 bytes hold
  // no language. The first code is little-endian: bytes 0x09 0x04 give 0x0409, US English.
  if (l_rc < 4) return l_rc < 0 ? BDS_UsbLibusb_Result(l_rc) : BDS_USB_ERROR;
  const uint16_t l_language = (uint16_t)(l_raw[2] | (l_raw[3] << 8));
  l_rc = libusb_get_string_descriptor(l_device->m_handle, l_index, l_language, l_raw,
                                      (int)sizeof(l_raw));
  if (l_rc < 0) return BDS_UsbLibusb_Result(l_rc);
  return BDS_UsbLibusb_Text(l_raw, l_rc, o_text, i_size);
}

int bulkTransfer(BDS_UsbDevice* i_device, unsigned char i_address, unsigned char* io_data,
                 int i_length, unsigned int i_timeoutMs, int* o_transferred) {
  return BDS_UsbLibusb_Result(libusb_bulk_transfer(device(i_device)->m_handle, i_address, io_data,
                                                   i_length, o_transferred, i_timeoutMs));
}

int controlTransfer(BDS_UsbDevice* i_device, uint8_t i_requestType, uint8_t i_request,
                    uint16_t i_value, uint16_t i_index, unsigned char* io_data, uint16_t i_length,
                    unsigned int i_timeoutMs) {
  const int l_rc = libusb_control_transfer(device(i_device)->m_handle, i_requestType, i_request,
                                           i_value, i_index, io_data, i_length, i_timeoutMs);
  // A count of bytes moved is returned as it is; only negative libusb codes go through the
  // mapping.
  return l_rc >= 0 ? l_rc : BDS_UsbLibusb_Result(l_rc);
}

// Runs on whichever thread is handling libusb events, which can also be one inside a synchronous
// transfer, so m_lock must not be held across such a call. The transfer leaves m_queued before
// complete(), because after that another thread may free it. Once the inner block ends, close may
// delete the device, so l_device is not used again.
void LIBUSB_CALL onComplete(libusb_transfer* i_usb) {
  LibusbTransfer* l_transfer = static_cast<LibusbTransfer*>(i_usb->user_data);
  LibusbDevice* l_device = l_transfer->m_device;
  {
    std::lock_guard<std::mutex> l_lock(l_device->m_lock);
    l_device->m_queued.erase(l_transfer);
    if (l_device->m_queued.empty()) l_device->m_idle.notify_all();
  }
  if (l_transfer->m_life.complete()) {
    libusb_free_transfer(l_transfer->m_transfer);
    delete l_transfer;
  }
}

int transferCreate(BDS_UsbDevice* i_device, unsigned char i_address, int i_type, int i_size,
                   int i_packets, BDS_UsbTransfer** o_transfer) {
  (void)i_type;  // the packet count tells the two forms apart
  // Reserves room for i_packets packet descriptors inside the libusb transfer; the count is fixed
  // from here on.
  libusb_transfer* l_usb = libusb_alloc_transfer(i_packets);
  if (!l_usb) return BDS_USB_ERROR;
  LibusbTransfer* l_transfer = new LibusbTransfer();
  l_transfer->m_backend = backend();
  l_transfer->m_device = device(i_device);
  l_transfer->m_transfer = l_usb;
  l_transfer->m_storage.assign((size_t)i_size, 0);
  l_transfer->m_buffer = l_transfer->m_storage.data();
  l_transfer->m_packets = i_packets;
  BDS_UsbLibusb_FillStream(l_usb, device(i_device)->m_handle, i_address, i_packets,
                           l_transfer->m_buffer, i_size, onComplete, l_transfer);
  *o_transfer = l_transfer;
  return BDS_USB_OK;
}

int transferSubmit(BDS_UsbTransfer* i_transfer) {
  LibusbTransfer* l_transfer = transfer(i_transfer);
  LibusbDevice* l_device = l_transfer->m_device;
  // Held across both the submit and the insert. A fast completion then has to wait in onComplete
  // until the transfer is in m_queued; otherwise its erase would find nothing, the insert would
  // add a finished transfer, and close would wait for it in vain.
  std::lock_guard<std::mutex> l_deviceLock(l_device->m_lock);
  if (!l_transfer->m_life.beginQueue()) return BDS_USB_BUSY;
  const int l_rc = libusb_submit_transfer(l_transfer->m_transfer);
  if (l_rc != 0) {
    // The transfer was not added to m_queued, so only its own state has to be put back before
    // another submit can be tried.
    l_transfer->m_life.queueFailed();
    return BDS_UsbLibusb_Result(l_rc);
  }
  l_device->m_queued.insert(l_transfer);
  return BDS_USB_OK;
}

int transferWait(BDS_UsbTransfer* i_transfer, unsigned int i_timeoutMs) {
  return transfer(i_transfer)->m_life.wait(i_timeoutMs);
}

int transferFinish(BDS_UsbTransfer* i_transfer, int* o_length, int* o_packetLengths) {
  LibusbTransfer* l_transfer = transfer(i_transfer);
  // Until the completion is recorded, libusb may still be writing the status and lengths, so they
  // are read only after this test. Each completion can be taken once: a second call finds the
  // transfer idle and gets BDS_USB_BUSY.
  if (!l_transfer->m_life.beginFinish()) return BDS_USB_BUSY;
  return BDS_UsbLibusb_Outcome(l_transfer->m_transfer, o_length, o_packetLengths);
}

// Succeeds even when nothing is queued on the endpoint, and returns before the cancelled transfers
// have completed; transferWait shows when each one has.
int abortEndpoint(BDS_UsbDevice* i_device, unsigned char i_address) {
  LibusbDevice* l_device = device(i_device);
  std::lock_guard<std::mutex> l_lock(l_device->m_lock);
  cancelQueued(l_device, i_address);
  return BDS_USB_OK;
}

void transferFree(BDS_UsbTransfer* i_transfer) {
  LibusbTransfer* l_transfer = transfer(i_transfer);
  // A transfer still queued is now an orphan, and onComplete frees both the libusb transfer and
  // this object. Otherwise both are freed below, the libusb part first because its pointer is
  // stored in the object.
  if (!l_transfer->m_life.releaseOrOrphan()) return;
  libusb_free_transfer(l_transfer->m_transfer);
  delete l_transfer;
}

}  // namespace

// Declared between the two unnamed namespace blocks to name functions with external linkage;
// inside a block they would be separate functions local to this source file.
int BDS_UsbLibusb_StartPlug(BDS_UsbPlugCallback i_callback, void* i_context);
void BDS_UsbLibusb_StopPlug();

namespace {

// Entries are matched by position with the fields of BDS_UsbBackend, so a new operation must be
// placed where its field stands.
const BDS_UsbBackend* backend() {
  // clang-format off
  static const BDS_UsbBackend l_backend = {
      listDevices,      listCount,       freeList,        listLocation,    open,           close,
      reset,            isPresent,       getIds,          altSettingCount, currentAltSetting,
      selectAltSetting, getEndpoints,    getString,       bulkTransfer,   controlTransfer,
      transferCreate,   transferSubmit,  transferWait,    transferFinish, abortEndpoint,
      transferFree,     BDS_UsbLibusb_StartPlug, BDS_UsbLibusb_StopPlug};
  // clang-format on
  return &l_backend;
}

}  // namespace

const BDS_UsbBackend* BDS_UsbLibusb_Backend() { return backend(); }
