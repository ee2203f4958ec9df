/*
 * Creates one libusb context and its detached event thread on first use, hands the same context to
 * later callers, and tests vendor and product IDs against the scanner and the blank controller.
 */
#include "BDS_UsbLibusbContext.h"

#include "BDS_UsbIds.h"

#include <mutex>
#include <thread>

namespace {

libusb_context* g_p_context = nullptr;

void runEvents(libusb_context* i_context) {
  for (;;) {
    timeval l_timeout = {0, 200000};
    libusb_handle_events_timeout_completed(i_context, &l_timeout, nullptr);
  }
}

}  // namespace

libusb_context* BDS_UsbLibusb_Context() {
  static std::once_flag l_once;
  std::call_once(l_once, [] {
    libusb_context* l_context = nullptr;
    // call_once counts this return as done, so a failed init is not tried again and later callers
    // also get null.
    if (libusb_init(&l_context) != 0) return;
    g_p_context = l_context;
    // Runs for the process, as the context does: completions and hotplug calls arrive here.
    std::thread(runEvents, l_context).detach();
  });
  return g_p_context;
}

bool BDS_UsbLibusb_IsOurs(uint16_t i_vendor, uint16_t i_product) {
  return (i_vendor == SCANNER_VENDOR_ID && i_product == SCANNER_PRODUCT_ID) ||
         (i_vendor == BLANK_CONTROLLER_VENDOR_ID && i_product == BLANK_CONTROLLER_PRODUCT_ID);
}
