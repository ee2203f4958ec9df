#include "BDS_DeviceNotification.h"

#include "BDS_DeviceName.h"
#include "BDS_Usb.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// One event's thread: done once its callback has returned.
struct EventLink {
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_done = false;
};

// Lock order: the start lock, then the queue lock. Plug events reach the queue lock from under
// the USB layer's delivery locks; the chain lock and an event's link lock are leaves, and the
// callback runs with none of these held.
struct NotificationModule {
  std::mutex m_startLock;  // serialises start and stop
  bool m_started = false;
  std::atomic<DeviceNotificationCallback> m_callback{nullptr};
  // The pump's message queue and its stop request.
  std::mutex m_queueLock;
  std::condition_variable m_queueChanged;
  std::deque<DeviceNotificationMessage> m_queue;
  bool m_stopRequested = false;
  bool m_pumpStopped = false;
  bool m_pumpReady = false;  // registered for plug events (or given up)
  std::thread m_pump;
  // The last posted event, which the next one waits for.
  std::mutex m_chainLock;
  std::shared_ptr<EventLink> m_lastEvent;
};

NotificationModule& module() {
  static NotificationModule* l_module = new NotificationModule();  // lives for the process
  return *l_module;
}

void postMessage(const DeviceNotificationMessage& i_message) {
  NotificationModule& l_m = module();
  std::lock_guard<std::mutex> l_lock(l_m.m_queueLock);
  l_m.m_queue.push_back(i_message);
  l_m.m_queueChanged.notify_all();
}

void onUsbPlug(int i_event, const char* i_name, void* i_context) {
  (void)i_context;
  DeviceNotificationMessage l_message;
  l_message.m_message = WM_DEVICECHANGE;
  l_message.m_event = i_event;
  snprintf(l_message.m_name, sizeof(l_message.m_name), "%s", i_name ? i_name : "");
  postMessage(l_message);
}

void setPumpReady() {
  NotificationModule& l_m = module();
  std::lock_guard<std::mutex> l_lock(l_m.m_queueLock);
  l_m.m_pumpReady = true;
  l_m.m_queueChanged.notify_all();
}

void setPumpStopped() {
  NotificationModule& l_m = module();
  std::lock_guard<std::mutex> l_lock(l_m.m_queueLock);
  l_m.m_pumpStopped = true;
  l_m.m_pumpReady = true;
  l_m.m_queueChanged.notify_all();
}

void DeviceNotificationMessagePump() {
  NotificationModule& l_m = module();
  if (BDS_Usb_StartPlugNotification(onUsbPlug, nullptr) != BDS_USB_OK) {
    printf("Error %lu\n", (unsigned long)errno);
    setPumpStopped();
    return;
  }
  setPumpReady();
  for (;;) {
    DeviceNotificationMessage l_message;
    {
      std::unique_lock<std::mutex> l_lock(l_m.m_queueLock);
      if (l_m.m_stopRequested) break;
      l_m.m_queueChanged.wait(l_lock, [&] { return !l_m.m_queue.empty(); });
      l_message = l_m.m_queue.front();
      l_m.m_queue.pop_front();
    }
    if (l_message.m_message == WM_CLOSE) break;
    DeviceListenerWndProc(l_message);
  }
  BDS_Usb_StopPlugNotification();
  setPumpStopped();
}

void DeviceNotificationThread(int i_event, DeviceNotificationCallback i_callback,
                              std::shared_ptr<EventLink> i_previous,
                              std::shared_ptr<EventLink> i_mine) {
  if (i_previous) {
    std::unique_lock<std::mutex> l_lock(i_previous->m_lock);
    i_previous->m_changed.wait(l_lock, [&] { return i_previous->m_done; });
  }
  i_callback(i_event);
  std::lock_guard<std::mutex> l_lock(i_mine->m_lock);
  i_mine->m_done = true;
  i_mine->m_changed.notify_all();
}

void waitForEvents() {
  NotificationModule& l_m = module();
  std::shared_ptr<EventLink> l_last;
  {
    std::lock_guard<std::mutex> l_lock(l_m.m_chainLock);
    l_last = l_m.m_lastEvent;
  }
  if (!l_last) return;
  std::unique_lock<std::mutex> l_lock(l_last->m_lock);
  l_last->m_changed.wait(l_lock, [&] { return l_last->m_done; });
}

}  // namespace

void DeviceListenerWndProc(const DeviceNotificationMessage& i_message) {
  if (i_message.m_message != WM_DEVICECHANGE) return;
  if (i_message.m_event != BDS_DEVICE_ARRIVAL && i_message.m_event != BDS_DEVICE_REMOVAL) return;
  if (!module().m_callback.load() || i_message.m_name[0] == '\0') return;
  if (IsScannerDeviceName(i_message.m_name)) PostDeviceNotification(i_message.m_event);
}

void PostDeviceNotification(int i_event) {
  NotificationModule& l_m = module();
  const DeviceNotificationCallback l_callback = l_m.m_callback.load();
  if (!l_callback) return;
  std::shared_ptr<EventLink> l_mine = std::make_shared<EventLink>();
  std::shared_ptr<EventLink> l_previous;
  {
    std::lock_guard<std::mutex> l_lock(l_m.m_chainLock);
    l_previous = l_m.m_lastEvent;
    l_m.m_lastEvent = l_mine;
  }
  std::thread(DeviceNotificationThread, i_event, l_callback, l_previous, l_mine).detach();
}

int StartDeviceNotification(DeviceNotificationCallback i_callback) {
  NotificationModule& l_m = module();
  std::lock_guard<std::mutex> l_lock(l_m.m_startLock);
  if (l_m.m_started) return 1;
  l_m.m_callback = i_callback;
  {
    std::lock_guard<std::mutex> l_queue(l_m.m_queueLock);
    l_m.m_queue.clear();
    l_m.m_stopRequested = false;
    l_m.m_pumpStopped = false;
    l_m.m_pumpReady = false;
  }
  l_m.m_started = true;
  l_m.m_pump = std::thread(DeviceNotificationMessagePump);
  // A plug event that comes after the start is never missed.
  std::unique_lock<std::mutex> l_queue(l_m.m_queueLock);
  l_m.m_queueChanged.wait(l_queue, [&] { return l_m.m_pumpReady; });
  return 0;
}

int StopDeviceNotification(void) {
  NotificationModule& l_m = module();
  std::lock_guard<std::mutex> l_lock(l_m.m_startLock);
  if (!l_m.m_started) return 1;
  {
    std::lock_guard<std::mutex> l_queue(l_m.m_queueLock);
    l_m.m_stopRequested = true;
  }
  DeviceNotificationMessage l_close;
  memset(&l_close, 0, sizeof(l_close));
  l_close.m_message = WM_CLOSE;
  postMessage(l_close);
  {
    std::unique_lock<std::mutex> l_queue(l_m.m_queueLock);
    l_m.m_queueChanged.wait(l_queue, [&] { return l_m.m_pumpStopped; });
  }
  l_m.m_pump.join();
  waitForEvents();
  l_m.m_callback = nullptr;
  l_m.m_started = false;
  return 1;
}
