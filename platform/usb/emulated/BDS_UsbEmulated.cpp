// The emulated back-end: the USB device layer over the scanners of emulator/.
#include "BDS_UsbBackend.h"
#include "BDS_UsbTransferLife.h"
#include "DravikEmulator.h"

#include <stdio.h>
#include <string.h>

namespace {

using dravik_emulator::Port;
using dravik_emulator::StreamRequest;

// Holds its own copy of the ports as they were when the list was taken, so an index below
// listCount keeps its entry until freeList.
struct EmuList : BDS_UsbDeviceList {
  std::vector<Port> m_ports;
};

// The Port is copied from the list entry, so the list may be freed while the device stays open.
// Its m_generation goes along with each host call made for this device.
struct EmuDevice : BDS_UsbDevice {
  Port m_port;
};

// m_request points back into this object through m_buffer and m_context, so a transfer must stay
// at one address from transferCreate until its deletion. m_life decides whether transferFree or
// onComplete deletes it.
struct EmuTransfer : BDS_UsbTransfer {
  EmuDevice* m_device = nullptr;
  std::vector<unsigned char> m_storage;
  StreamRequest m_request;
  BDS_UsbTransferLife m_life;
};

const BDS_UsbBackend* backend();

EmuDevice* device(BDS_UsbDevice* i_device) { return static_cast<EmuDevice*>(i_device); }
EmuTransfer* transfer(BDS_UsbTransfer* i_transfer) { return static_cast<EmuTransfer*>(i_transfer); }

int listDevices(BDS_UsbDeviceList** o_list) {
  EmuList* l_list = new EmuList();
  l_list->m_backend = backend();
  l_list->m_ports = dravik_emulator::hostPorts();
  *o_list = l_list;
  return BDS_USB_OK;
}

int listCount(const BDS_UsbDeviceList* i_list) {
  return (int)static_cast<const EmuList*>(i_list)->m_ports.size();
}

void freeList(BDS_UsbDeviceList* i_list) { delete static_cast<EmuList*>(i_list); }

// The text comes from the scanner's address alone, without the generation, so entries for the same
// scanner in two lists get the same location. snprintf returns the length it wanted: if that is 25
// and i_size is 16, 15 characters are stored and 15 is returned.
int listLocation(const BDS_UsbDeviceList* i_list, int i_index, char* o_location, int i_size) {
  const Port& l_port = static_cast<const EmuList*>(i_list)->m_ports[(size_t)i_index];
  const int l_n =
      snprintf(o_location, (size_t)i_size, "emulated-%p", (const void*)l_port.m_scanner.get());
  return l_n < 0 ? BDS_USB_ERROR : (l_n < i_size ? l_n : i_size - 1);
}

int open(BDS_UsbDeviceList* i_list, int i_index, BDS_UsbDevice** o_device) {
  const Port& l_port = static_cast<EmuList*>(i_list)->m_ports[(size_t)i_index];
  // The list may be older than the state of the bus, so presence is asked again for the listed
  // generation. On this return o_device is left unwritten.
  if (!l_port.m_scanner->hostPresent(l_port.m_generation)) return BDS_USB_NO_DEVICE;
  EmuDevice* l_device = new EmuDevice();
  l_device->m_backend = backend();
  l_device->m_port = l_port;
  *o_device = l_device;
  return BDS_USB_OK;
}

void close(BDS_UsbDevice* i_device) {
  EmuDevice* l_device = device(i_device);
  l_device->m_port.m_scanner->hostRelease(l_device->m_port.m_generation);
  delete l_device;
}

int reset(BDS_UsbDevice* i_device) {
  const Port& l_port = device(i_device)->m_port;
  return l_port.m_scanner->hostReset(l_port.m_generation);
}

int isPresent(BDS_UsbDevice* i_device) {
  const Port& l_port = device(i_device)->m_port;
  return l_port.m_scanner->hostPresent(l_port.m_generation) ? 1 : 0;
}

int getIds(BDS_UsbDevice* i_device, uint16_t* o_vendor, uint16_t* o_product) {
  const Port& l_port = device(i_device)->m_port;
  return l_port.m_scanner->hostIds(l_port.m_generation, o_vendor, o_product);
}

int altSettingCount(BDS_UsbDevice* i_device) {
  const Port& l_port = device(i_device)->m_port;
  return l_port.m_scanner->hostAltSettingCount(l_port.m_generation);
}

int currentAltSetting(BDS_UsbDevice* i_device) {
  const Port& l_port = device(i_device)->m_port;
  return l_port.m_scanner->hostCurrentAltSetting(l_port.m_generation);
}

int selectAltSetting(BDS_UsbDevice* i_device, int i_setting) {
  const Port& l_port = device(i_device)->m_port;
  return l_port.m_scanner->hostSelectAltSetting(l_port.m_generation, i_setting);
}

int getEndpoints(BDS_UsbDevice* i_device, BDS_UsbEndpoint* o_endpoints, int i_capacity) {
  const Port& l_port = device(i_device)->m_port;
  return l_port.m_scanner->hostEndpoints(l_port.m_generation, o_endpoints, i_capacity);
}

int getString(BDS_UsbDevice* i_device, int i_which, char* o_text, int i_size) {
  const Port& l_port = device(i_device)->m_port;
  return l_port.m_scanner->hostString(l_port.m_generation, i_which, o_text, i_size);
}

int bulkTransfer(BDS_UsbDevice* i_device, unsigned char i_address, unsigned char* io_data,
                 int i_length, unsigned int i_timeoutMs, int* o_transferred) {
  const Port& l_port = device(i_device)->m_port;
  return l_port.m_scanner->hostBulk(l_port.m_generation, i_address, io_data, i_length, i_timeoutMs,
                                    o_transferred);
}

int controlTransfer(BDS_UsbDevice* i_device, uint8_t i_requestType, uint8_t i_request,
                    uint16_t i_value, uint16_t i_index, unsigned char* io_data, uint16_t i_length,
                    unsigned int i_timeoutMs) {
  (void)i_timeoutMs;  // the emulated controller answers at once
  const Port& l_port = device(i_device)->m_port;
  return l_port.m_scanner->hostControl(l_port.m_generation, i_requestType, i_request, i_value,
                                       i_index, io_data, i_length);
}

// Reached through m_request.m_complete with the transfer as its context. A true result from
// complete() means transferFree has already given the transfer up, so it is deleted here. After
// false it must not be touched again, as another thread may already be finishing or freeing it.
void onComplete(StreamRequest* i_request, void* i_context) {
  (void)i_request;
  EmuTransfer* l_transfer = static_cast<EmuTransfer*>(i_context);
  if (l_transfer->m_life.complete()) delete l_transfer;
}

int transferCreate(BDS_UsbDevice* i_device, unsigned char i_address, int i_type, int i_size,
                   int i_packets, BDS_UsbTransfer** o_transfer) {
  (void)i_type;  // the packet count tells the two forms apart
  EmuTransfer* l_transfer = new EmuTransfer();
  l_transfer->m_backend = backend();
  l_transfer->m_device = device(i_device);
  l_transfer->m_storage.assign((size_t)i_size, 0);
  // The storage is sized once and not resized later, so this pointer stays valid for each submit
  // of the transfer.
  l_transfer->m_buffer = l_transfer->m_storage.data();
  l_transfer->m_request.m_address = i_address;
  l_transfer->m_request.m_buffer = l_transfer->m_buffer;
  l_transfer->m_request.m_size = i_size;
  l_transfer->m_request.m_packets = i_packets;
  l_transfer->m_request.m_complete = onComplete;
  l_transfer->m_request.m_context = l_transfer;
  *o_transfer = l_transfer;
  return BDS_USB_OK;
}

int transferSubmit(BDS_UsbTransfer* i_transfer) {
  EmuTransfer* l_transfer = transfer(i_transfer);
  // The state turns to queued before hostSubmit in case onComplete runs before that call returns.
  // In the other order the completion would be recorded first, beginQueue would refuse, and a
  // transfer that ran would be reported as BDS_USB_BUSY.
  if (!l_transfer->m_life.beginQueue()) return BDS_USB_BUSY;
  const Port& l_port = l_transfer->m_device->m_port;
  const int l_rc = l_port.m_scanner->hostSubmit(l_port.m_generation, &l_transfer->m_request);
  // Without the step back to idle, a refused request would leave later submits busy and let
  // transferWait run into its timeout.
  if (l_rc != BDS_USB_OK) l_transfer->m_life.queueFailed();
  return l_rc;
}

int transferWait(BDS_UsbTransfer* i_transfer, unsigned int i_timeoutMs) {
  return transfer(i_transfer)->m_life.wait(i_timeoutMs);
}

int transferFinish(BDS_UsbTransfer* i_transfer, int* o_length, int* o_packetLengths) {
  EmuTransfer* l_transfer = transfer(i_transfer);
  if (!l_transfer->m_life.beginFinish()) return BDS_USB_BUSY;
  const StreamRequest& l_request = l_transfer->m_request;
  // Packet lengths are copied before the status is tested, so the caller gets them even when the
  // transfer failed, while o_length is written only on success. With 0 packets nothing is copied.
  if (o_packetLengths)
    for (int l_k = 0; l_k < l_request.m_packets; ++l_k)
      o_packetLengths[l_k] = l_request.m_packetLengths[l_k];
  if (l_request.m_status != BDS_USB_OK) return l_request.m_status;
  *o_length = l_request.m_length;
  return BDS_USB_OK;
}

int abortEndpoint(BDS_UsbDevice* i_device, unsigned char i_address) {
  const Port& l_port = device(i_device)->m_port;
  return l_port.m_scanner->hostAbort(l_port.m_generation, i_address);
}

void transferFree(BDS_UsbTransfer* i_transfer) {
  EmuTransfer* l_transfer = transfer(i_transfer);
  // An idle or completed transfer is deleted at once; a queued one is left to onComplete. Both
  // sides decide under the lock in m_life, so just one of them deletes it.
  if (l_transfer->m_life.releaseOrOrphan()) delete l_transfer;
}

struct PlugTarget {
  BDS_UsbPlugCallback m_callback = nullptr;
  void* m_context = nullptr;
  int m_listener = 0;
};
// There is one slot for the process, so a stop belongs between two starts: a second start would
// overwrite the listener number that removal needs.
PlugTarget g_plug;

// The name lives on this stack frame, so the callback must copy whatever it wants to keep after it
// returns.
void onPlug(int i_event, uint16_t i_vendor, uint16_t i_product, const char* i_instance,
            void* i_context) {
  const PlugTarget* l_target = static_cast<const PlugTarget*>(i_context);
  char l_name[512];
  BDS_Usb_FormatDeviceName(i_vendor, i_product, i_instance, l_name, (int)sizeof(l_name));
  l_target->m_callback(i_event, l_name, l_target->m_context);
}

int startPlugNotification(BDS_UsbPlugCallback i_callback, void* i_context) {
  g_plug.m_callback = i_callback;
  g_plug.m_context = i_context;
  // The callback and its context are stored first because onPlug reads them from g_plug and may be
  // called once the listener is added. A listener number of 0 counts as failure.
  g_plug.m_listener = dravik_emulator::addPlugListener(onPlug, &g_plug);
  return g_plug.m_listener ? BDS_USB_OK : BDS_USB_ERROR;
}

void stopPlugNotification() {
  // Removal comes before the slot is cleared, since an onPlug call that found the cleared slot
  // would call a null callback.
  dravik_emulator::removePlugListener(g_plug.m_listener);
  g_plug = PlugTarget();
}

// The table is filled by position, so its order must follow the fields of BDS_UsbBackend.
// Functions with the same signature, such as reset and isPresent, could be swapped without a
// compile error.
const BDS_UsbBackend* backend() {
  // clang-format off
  static const BDS_UsbBackend l_backend = {
      listDevices,     listCount,         freeList,          listLocation,      open,           close,
      reset,           isPresent,         getIds,            altSettingCount, currentAltSetting,
      selectAltSetting, getEndpoints,     getString,         bulkTransfer,   controlTransfer,
      transferCreate,  transferSubmit,    transferWait,      transferFinish, abortEndpoint,
      transferFree,    startPlugNotification, stopPlugNotification};
  // clang-format on
  return &l_backend;
}

}  // namespace

const BDS_UsbBackend* BDS_UsbEmulated_Backend() { return backend(); }
