// Plug notification of the libusb back-end: libusb hotplug where the platform has it, else a
// poll of the device list twice a second.
#include "BDS_Usb.h"
#include "BDS_UsbLibusbContext.h"

#include <stdio.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

namespace {

const auto kPollPeriod = std::chrono::milliseconds(500);

// Shared by the thread that starts and stops notification and the thread that delivers events.
// m_deliveryLock guards m_callback and m_context; m_polling is atomic because the poll thread
// reads it without the lock.
struct PlugState {
  std::mutex m_deliveryLock;  // held while a callback runs, so a stop waits for it
  BDS_UsbPlugCallback m_callback = nullptr;
  void* m_context = nullptr;
  bool m_hotplug = false;
  libusb_hotplug_callback_handle m_handle = 0;
  std::atomic<bool> m_polling{false};
  std::thread m_poller;
};

// The object is never deleted, so no destructor runs on its mutex or thread at exit while another
// thread may still use them.
PlugState& state() {
  static PlugState* l_state = new PlugState();  // lives for the process
  return *l_state;
}

// Bus 1, address 7 gives the instance "1-7". The callback runs with the lock held, so it must not
// call BDS_UsbLibusb_StopPlug, which takes the same non-recursive mutex.
void deliver(int i_event, uint16_t i_vendor, uint16_t i_product, uint8_t i_bus, uint8_t i_address) {
  char l_instance[32];
  snprintf(l_instance, sizeof(l_instance), "%u-%u", i_bus, i_address);
  char l_name[256];
  BDS_Usb_FormatDeviceName(i_vendor, i_product, l_instance, l_name, (int)sizeof(l_name));
  std::lock_guard<std::mutex> l_lock(state().m_deliveryLock);
  if (state().m_callback) state().m_callback(i_event, l_name, state().m_context);
}

int LIBUSB_CALL onHotplug(libusb_context* i_context, libusb_device* i_device,
                          libusb_hotplug_event i_event, void* i_user) {
  (void)i_context;
  (void)i_user;
  libusb_device_descriptor l_descriptor;
  // Returning 0 keeps the hotplug callback registered; libusb removes one that returns 1.
  if (libusb_get_device_descriptor(i_device, &l_descriptor) != 0) return 0;
  deliver(i_event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED ? BDS_USB_ARRIVAL : BDS_USB_REMOVAL,
          l_descriptor.idVendor, l_descriptor.idProduct, libusb_get_bus_number(i_device),
          libusb_get_device_address(i_device));
  return 0;
}

// The ids are part of the key so that a different device on a reused address shows as a removal
// and an arrival.
typedef std::tuple<uint8_t, uint8_t, uint16_t, uint16_t> DeviceKey;  // bus, address, ids

std::set<DeviceKey> snapshot(libusb_context* i_context) {
  std::set<DeviceKey> l_keys;
  libusb_device** l_all = nullptr;
  const ssize_t l_count = libusb_get_device_list(i_context, &l_all);
  for (ssize_t l_i = 0; l_i < l_count; ++l_i) {
    libusb_device_descriptor l_d;
    if (libusb_get_device_descriptor(l_all[l_i], &l_d) != 0) continue;
    l_keys.insert(DeviceKey(libusb_get_bus_number(l_all[l_i]),
                            libusb_get_device_address(l_all[l_i]), l_d.idVendor, l_d.idProduct));
  }
  // The 1 also drops the list's device references. The keys are plain copies and outlive them. A
  // negative count means that no list was made.
  if (l_count >= 0) libusb_free_device_list(l_all, 1);
  return l_keys;
}

void poll(libusb_context* i_context) {
  // Devices present in this first snapshot are the baseline and raise no arrival.
  std::set<DeviceKey> l_before = snapshot(i_context);
  while (state().m_polling) {
    std::this_thread::sleep_for(kPollPeriod);
    const std::set<DeviceKey> l_now = snapshot(i_context);
    // Removals go out before arrivals, so a device that came back under a new address is seen
    // leaving first.
    for (const DeviceKey& l_key : l_before)
      if (!l_now.count(l_key))
        deliver(BDS_USB_REMOVAL, std::get<2>(l_key), std::get<3>(l_key), std::get<0>(l_key),
                std::get<1>(l_key));
    for (const DeviceKey& l_key : l_now)
      if (!l_before.count(l_key))
        deliver(BDS_USB_ARRIVAL, std::get<2>(l_key), std::get<3>(l_key), std::get<0>(l_key),
                std::get<1>(l_key));
    l_before = l_now;
  }
}

}  // namespace

int BDS_UsbLibusb_StartPlug(BDS_UsbPlugCallback i_callback, void* i_context) {
  libusb_context* l_context = BDS_UsbLibusb_Context();
  if (!l_context) return BDS_USB_ERROR;
  PlugState& l_state = state();
  {
    // The callback is in place before registration or the thread starts, so the first event
    // already finds it.
    std::lock_guard<std::mutex> l_lock(l_state.m_deliveryLock);
    l_state.m_callback = i_callback;
    l_state.m_context = i_context;
  }
  if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
    // Without the enumerate flag, devices already connected raise no arrival, as with polling. A
    // failed registration falls through to the poll.
    const int l_rc = libusb_hotplug_register_callback(
        l_context,
        (libusb_hotplug_event)(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED |
                               LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
        (libusb_hotplug_flag)0, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
        LIBUSB_HOTPLUG_MATCH_ANY, onHotplug, nullptr, &l_state.m_handle);
    if (l_rc == LIBUSB_SUCCESS) {
      l_state.m_hotplug = true;
      return BDS_USB_OK;
    }
  }
  // Set before the thread starts, because poll() ends as soon as it reads false.
  l_state.m_polling = true;
  l_state.m_poller = std::thread(poll, l_context);
  return BDS_USB_OK;
}

void BDS_UsbLibusb_StopPlug() {
  PlugState& l_state = state();
  if (l_state.m_hotplug) {
    libusb_hotplug_deregister_callback(BDS_UsbLibusb_Context(), l_state.m_handle);
    l_state.m_hotplug = false;
  }
  if (l_state.m_polling) {
    l_state.m_polling = false;
    // The join can last for the rest of a sleep and one more comparison. It is done without
    // m_deliveryLock, which the poll thread may need to finish a delivery.
    l_state.m_poller.join();
  }
  // Taking the lock waits for a callback that is still running. Once the pointer is null, a late
  // deliver() calls nothing.
  std::lock_guard<std::mutex> l_lock(l_state.m_deliveryLock);
  l_state.m_callback = nullptr;
  l_state.m_context = nullptr;
}
