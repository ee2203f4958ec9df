// The scanner as Halcore serves it: its handle and device state, its serial number, whether it
// is plugged, the opening thread that brings an arrived scanner into service, the running
// acquisition and the buzzer.
#pragma once

#include "BDS_Halcore.h"
#include "DeviceEvents.h"
#include "DeviceListener.h"
#include "tessel_hold.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

// Device states.
enum {
  DEVICE_STATE_NONE = 0,
  DEVICE_STATE_OPENING = 1,
  DEVICE_STATE_OPENED = 2,
  DEVICE_STATE_INITIALISED = 3
};

class DeviceObject;

class DeviceConnection {
 public:
  // i_owner: Halcore's user context for the scanner (the live callback gets it back) and the
  // listener's owner. i_events: where the opening announces a scanner ready.
  DeviceConnection(DeviceObject* i_owner, const DeviceEvents& i_events);
  ~DeviceConnection();
  DeviceConnection(const DeviceConnection&) = delete;
  DeviceConnection& operator=(const DeviceConnection&) = delete;

  int state() const { return m_deviceState; }
  bool isInitialised() const { return m_deviceState == DEVICE_STATE_INITIALISED; }
  // -1 while no scanner is open.
  int handle() const { return m_sdkHandle; }
  std::string serialNumber() const;
  DeviceListener& listener() { return *m_device_listener; }

  // Arrival and removal; their caller serialises them.
  // Returns once no opening thread runs.
  void waitStartingThread();
  // In state 0 only: state 1, then the opening thread.
  void open();
  // In state 2 or 3 only: state 0; true when the scanner was in service.
  bool leaveService();
  // The scanner is gone: no serial number, closed as unplugged, no handle.
  void closeUnplugged();
  // The device object stops: a scanner still open is closed in stand-by.
  void closeStandBy();

  // The acquisition: Halcore's result; the started mark follows each success.
  int startAcq();
  int stopAcq();
  bool acquisitionStarted() const { return m_acquisitionStarted; }
  // Every use of the buzzer, so that a SetBuzzer and the end signal of a capture never overlap.
  int buzz(unsigned short i_frequency, unsigned short i_duration) TESSEL_EXCLUDES(m_buzzerMutex);
  // Halcore's finger filtering, read at each opening.
  bool fingerFiltering() const { return m_fingerFiltering; }

 private:
  static void* startingProcess_win(void* i_connection);
  void startingProcess();
  void setSerialNumber(const std::string& i_serialNumber);

  DeviceObject* m_owner;
  const DeviceEvents& m_events;
  std::unique_ptr<DeviceListener> m_device_listener;
  // Written by the opening thread, the arrival and the removal, read everywhere.
  std::atomic<int> m_deviceState{DEVICE_STATE_NONE};
  std::atomic<int> m_sdkHandle{-1};
  // Non-zero while the opening thread runs: marked before it starts, cleared as its last act.
  std::atomic<int> m_startingThread{0};
  std::atomic<bool> m_acquisitionStarted{false};
  std::atomic<bool> m_fingerFiltering{false};
  std::string m_serialNumber;
  mutable std::mutex m_serialMutex;  // m_serialNumber; taken alone
  // "DeviceObjectMutexBUZZER"; taken alone.
  tessel::Mutex m_buzzerMutex{"DeviceObjectMutexBUZZER"};
};
