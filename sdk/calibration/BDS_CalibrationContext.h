// The record that a calibrating call shares with its frame callback, and its lifetime: the call
// and every running callback each hold it, and whichever lets go last releases it, so that a
// callback still running when the call has timed out never touches freed memory.
#pragma once

#include <atomic>
#include <stdint.h>

#include "BDS_Image.h"
#include "tessel.h"

// Context states.
enum BDS_CalibrationStep {
  BDS_CALIBRATION_START = 0,
  BDS_CALIBRATION_AVERAGE_READY = 1,
  BDS_CALIBRATION_ADDING = 2,
  BDS_CALIBRATION_DONE = 3,
  BDS_CALIBRATION_DIRTY = 4,
  BDS_CALIBRATION_UNCALIBRABLE = 5,
  BDS_CALIBRATION_ERROR = 6,
  BDS_CALIBRATION_NO_ARTIFICIAL_IMAGE = 7
};

struct BDS_CalibrationContext {
  std::atomic<int> m_state;
  std::atomic<HANDLE> m_callbackEvent;
  std::atomic<HANDLE> m_interfaceEvent;
  int m_framesAdded;
  uint32_t* m_sums;
  BDS_Image m_average;
  // Lifetime, under the registry's lock.
  int m_handle;
  int m_holders;
  bool m_callEnded;
};

// A new context held by the calling thread and registered as device i_handle's; null without
// memory.
BDS_CalibrationContext* BDS_CalibrationContextCreate(int i_handle);
// Device i_handle's registered context with a hold for the calling callback, or null.
BDS_CalibrationContext* BDS_CalibrationContextEnter(int i_handle);
// True once the calling thread has given the context up.
bool BDS_CalibrationCallEnded(BDS_CalibrationContext* i_context);
// Sets the device's calibration state, unless the call has given up: a callback that finishes
// after the call's time-out leaves the device as the call left it.
void BDS_CalibrationSetDeviceState(BDS_CalibrationContext* i_context, int* io_deviceState,
                                   int i_value);
// The callback's hold ends.
void BDS_CalibrationContextLeave(BDS_CalibrationContext* io_context);
// The call gives the context up: no callback enters it after this, nor changes the device's
// calibration state. Its hold lasts until BDS_CalibrationContextLeave.
void BDS_CalibrationContextDetach(BDS_CalibrationContext* io_context);
