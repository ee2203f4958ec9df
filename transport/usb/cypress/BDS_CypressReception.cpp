// The reception thread: eight transfers kept queued on the image endpoint, every block handed to
// Halcore's raw-data callback without a copy, purge on request, broken device on a transfer that
// does not come back after an abort.
#include "BDS_CabletLog.h"
#include "BDS_CabletTiming.h"
#include "BDS_Cypress.h"
#include "BDS_DeviceSession.h"
#include "BDS_ReturnCodes.h"

namespace {

// Lives on the reception thread's stack; device and mode are copied from the slot once, so a
// stream keeps the mode it started with.
struct StreamRing {
  BDS_UsbDevice* m_device = nullptr;
  int m_mode = CYPRESS_MODE_BULK;
  BDS_UsbTransfer* m_transfers[CYPRESS_TRANSFERS] = {};
};

void deliver(BDS_DeviceSession* i_session, const StreamRing& i_ring, BDS_UsbTransfer* i_transfer,
             int i_length, const int* i_packetLengths) {
  // Loaded once per block, so a change of callback from another thread cannot split a transfer's
  // packets between two receivers.
  const BDS_RawDataCallback l_callback = i_session->m_rawDataCallback.load();
  if (!l_callback) return;
  const unsigned char* l_data = BDS_Usb_TransferBuffer(i_transfer);
  if (i_ring.m_mode == CYPRESS_MODE_BULK) {
    l_callback(i_session, l_data, i_length);
    return;
  }
  // 98304 / 32 = 3072 bytes: packet 2 starts at 6144 however short the packets before it were;
  // empty packets are skipped.
  const int l_packetSize = CYPRESS_ISO_TRANSFER_SIZE / CYPRESS_ISO_PACKETS;
  for (int l_k = 0; l_k < CYPRESS_ISO_PACKETS; ++l_k)
    if (i_packetLengths[l_k] > 0)
      l_callback(i_session, l_data + (size_t)l_k * l_packetSize, i_packetLengths[l_k]);
}

// After an abort every transfer must come back before it is queued again or freed.
bool drainAll(StreamRing& io_ring) {
  for (BDS_UsbTransfer* l_transfer : io_ring.m_transfers) {
    if (BDS_Usb_TransferWait(l_transfer, BDS_Cablet_Times().m_abortWaitMs) != BDS_USB_OK)
      return false;
    // Finished without asking for the length: data of aborted transfers is dropped.
    BDS_Usb_TransferFinish(l_transfer, nullptr, nullptr);
  }
  return true;
}

// Queues the eight transfers in ring order starting at i_first.
bool submitFrom(StreamRing& io_ring, int i_first) {
  for (int l_n = 0; l_n < CYPRESS_TRANSFERS; ++l_n)
    if (BDS_Usb_TransferSubmit(io_ring.m_transfers[(i_first + l_n) % CYPRESS_TRANSFERS]) !=
        BDS_USB_OK)
      return false;
  return true;
}

// Transfers still with the controller are freed by the USB layer once they come back.
void freeRing(StreamRing& io_ring) {
  for (BDS_UsbTransfer*& l_transfer : io_ring.m_transfers) {
    BDS_Usb_TransferFree(l_transfer);
    l_transfer = nullptr;
  }
}

bool purgeSignalled(BDS_DeviceSession* i_session) {
  // A failed poll (no event, closed event) is not a purge request.
  return i_session->m_purgeReceptionEvent &&
         WaitForSingleObject(i_session->m_purgeReceptionEvent, 0) == WAIT_OBJECT_0;
}

// Runs on the reception thread as its last act. The error is stored before the callback so that
// the callback can find it, and the session is not touched here after the callback.
void brokenDevice(BDS_DeviceSession* i_session, StreamRing& io_ring) {
  i_session->m_pendingError = IE_USB_READ_TIMEOUT;
  freeRing(io_ring);
  const BDS_BrokenDeviceCallback l_callback = i_session->m_brokenDeviceCallback.load();
  CABLET_LOG(1, "USB read time-out; device index : %d \n", i_session->m_deviceIndex);
  if (l_callback) l_callback(i_session->m_handle);
}

// Body of the reception thread: queue all transfers, then wait for them one at a time in ring
// order, deliver, requeue, and look for a purge or a stop after each. It ends on the stop flag, a
// failed setup or a broken device.
void acquisitionProcess(BDS_DeviceSession* i_session, CypressDeviceSlot* i_slot, int i_index) {
  CABLET_LOG(2, "entering; device index : %d \n", i_index);
  StreamRing l_ring;
  l_ring.m_device = i_slot->m_device;
  l_ring.m_mode = i_slot->m_usbMode;
  const bool l_iso = l_ring.m_mode == CYPRESS_MODE_ISO;
  for (BDS_UsbTransfer*& l_transfer : l_ring.m_transfers) {
    if (BDS_Usb_TransferCreate(l_ring.m_device, CYPRESS_STREAM_ENDPOINT,
                               l_iso ? BDS_USB_TYPE_ISO : BDS_USB_TYPE_BULK,
                               l_iso ? CYPRESS_ISO_TRANSFER_SIZE : CYPRESS_BULK_TRANSFER_SIZE,
                               l_iso ? CYPRESS_ISO_PACKETS : 0, &l_transfer) != BDS_USB_OK) {
      freeRing(l_ring);
      i_session->m_pendingError = IE_MEMORY_ERROR_00;
      return;
    }
  }
  if (!submitFrom(l_ring, 0)) {
    brokenDevice(i_session, l_ring);
    return;
  }
  int l_packetLengths[CYPRESS_ISO_PACKETS] = {};
  for (int l_i = 0;; l_i = (l_i + 1) % CYPRESS_TRANSFERS) {
    BDS_UsbTransfer* l_transfer = l_ring.m_transfers[l_i];
    if (BDS_Usb_TransferWait(l_transfer, BDS_Cablet_Times().m_streamWaitMs) != BDS_USB_OK) {
      // A quiet stream is not yet an error: the abort is there to bring the transfer back, and if
      // it still does not come, the device counts as broken.
      BDS_Usb_AbortEndpoint(l_ring.m_device, CYPRESS_STREAM_ENDPOINT);
      if (BDS_Usb_TransferWait(l_transfer, BDS_Cablet_Times().m_abortWaitMs) != BDS_USB_OK) {
        brokenDevice(i_session, l_ring);
        return;
      }
    }
    int l_length = 0;
    if (BDS_Usb_TransferFinish(l_transfer, &l_length, l_packetLengths) == BDS_USB_OK &&
        l_length > 0)
      deliver(i_session, l_ring, l_transfer, l_length, l_packetLengths);
    // Queued again after the delivery, since the callback is given the transfer's own buffer: the
    // receiver must be done with the data when it returns.
    if (BDS_Usb_TransferSubmit(l_transfer) != BDS_USB_OK) {  // the device is gone
      brokenDevice(i_session, l_ring);
      return;
    }
    if (purgeSignalled(i_session)) {
      BDS_Usb_AbortEndpoint(l_ring.m_device, CYPRESS_STREAM_ENDPOINT);
      // The ring restarts at the transfer the loop waits for next: after block 2 the order is 3,
      // 4, 5, 6, 7, 0, 1, 2.
      if (!drainAll(l_ring) || !submitFrom(l_ring, (l_i + 1) % CYPRESS_TRANSFERS)) {
        brokenDevice(i_session, l_ring);
        return;
      }
      ResetEvent(i_session->m_purgeReceptionEvent);
    }
    if (i_slot->m_stopFlag.load()) break;
  }
  CABLET_LOG(2, "Acquisition process aborted; device index : %d \n", i_index);
  BDS_Usb_AbortEndpoint(l_ring.m_device, CYPRESS_STREAM_ENDPOINT);
  drainAll(l_ring);
  freeRing(l_ring);
  CABLET_LOG(2, "exiting; device index : %d \n", i_index);
}

}  // namespace

int BDS_ReceptionThread(BDS_DeviceSession* i_session) {
  CABLET_LOG(2, "entering BDS_ReceptionThread\n");
  BDS_Cypress_ReceptionThreadOverEndpoint2(i_session);
  return 0;
}

void BDS_Cypress_ReceptionThreadOverEndpoint2(BDS_DeviceSession* i_session) {
  if (!i_session) return;
  const int l_index = i_session->m_deviceIndex;
  if (l_index < 0 || l_index >= CYPRESS_MAX_DEVICES) return;
  CypressDeviceSlot& l_slot = g_cypressSlots[l_index];
  std::lock_guard<std::mutex> l_lock(l_slot.m_threadLock);
  l_slot.m_stopFlag = 0;
  // A thread that has ended by itself, after a broken device for instance, stays joinable until
  // BDS_Cypress_Stop_Acquisition joins it, and until then no new one starts.
  if (l_slot.m_receptionThread.joinable() || !l_slot.m_device) return;
  l_slot.m_receptionThread = std::thread(acquisitionProcess, i_session, &l_slot, l_index);
}

int BDS_Cypress_Stop_Acquisition(int i_deviceIndex) {
  if (i_deviceIndex < 0 || i_deviceIndex >= CYPRESS_MAX_DEVICES) return 0;
  CypressDeviceSlot& l_slot = g_cypressSlots[i_deviceIndex];
  std::lock_guard<std::mutex> l_lock(l_slot.m_threadLock);
  if (!l_slot.m_receptionThread.joinable()) return 0;
  l_slot.m_stopFlag = 1;
  // A thread cannot join itself, so its record is given up instead.
  if (l_slot.m_receptionThread.get_id() == std::this_thread::get_id()) {
    // Called from the thread's own callback: it ends by itself after this block.
    l_slot.m_receptionThread.detach();
    return 0;
  }
  // Waits with the thread lock held, so a start on this slot cannot clear the stop flag before the
  // thread has seen it.
  l_slot.m_receptionThread.join();
  l_slot.m_stopFlag = 0;
  return 0;
}
