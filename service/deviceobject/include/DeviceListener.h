// Asks Halcore whether the scanner (device 0) is plugged.
#pragma once

#include <atomic>

class DeviceObject;

class DeviceListener {
 public:
  explicit DeviceListener(DeviceObject* i_owner);
  virtual ~DeviceListener();

  // Strict: plugged only for Halcore's 1; lenient: also for 0 (status not known yet).
  bool isDeviceConnected(bool i_strict);
  DeviceObject* getOwner() const { return m_owner; }

 private:
  DeviceObject* m_owner;
  std::atomic<int> m_runState;  // 0 running, 1 stop asked, 2 stopped
};
