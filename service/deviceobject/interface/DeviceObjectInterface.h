// What TrelmManager asks of the device object, TrelmService's contact with the scanner. The
// device object reports back through one event callback (0 ready, 1 gone, 2 capture complete,
// 3 capture failed, 4 feedback message to send with a new request identifier, 5 answer to
// send as built; the messages of 4 and 5 become the receiver's).
//
// An exception to the house rule that a service class's only virtual operation is its
// destructor: the interface lets the manager's tests stand a scripted device object in for the
// real one, as a subclass.
#pragma once

#include "BiometricSample.h"
#include "DeviceCommandRequest.h"
#include "XMLListRecords.h"
#include "XMLObject.h"

#include <memory>
#include <string>
#include <vector>

typedef void (*DeviceObjectEventCallback)(int i_event, XMLObject* i_message, void* i_context);

enum {
  DEVICE_EVENT_READY = 0,
  DEVICE_EVENT_GONE = 1,
  DEVICE_EVENT_CAPTURE_COMPLETE = 2,
  DEVICE_EVENT_CAPTURE_FAILED = 3,
  DEVICE_EVENT_FEEDBACK = 4,
  DEVICE_EVENT_ANSWER = 5
};

// Outcome of a device command.
enum class DeviceResult {
  Done,            // carried out (a ForceCapture also when there is nothing left to force)
  Refused,         // values the command cannot take, or LEDs of a capture that drives them
  NotInitialised,  // no initialised scanner
  Calibrating,     // a calibration runs
  NoCapture,       // ForceCapture without a capture
  CaptureRunning,  // StartCapture while a capture runs
  Failed           // a scanner call failed
};

class DeviceObjectInterface {
 public:
  virtual ~DeviceObjectInterface() = default;

  // Service thread.
  virtual void startDevice() = 0;
  virtual void checkDeviceConnected() = 0;
  // A copy: the opening thread and the plug callbacks rewrite it while others read it.
  virtual std::string getSerialNumber() const = 0;

  // Request-queue thread. A refused StartCapture destroys its request.
  virtual DeviceResult startCapture(
      std::unique_ptr<DeviceCommandRequestStartCapture> i_request) = 0;
  virtual DeviceResult forceCapture() = 0;
  // True when the acquisition is stopped afterwards.
  virtual bool stopCapture() = 0;
  // Waits a little for a live frame of the waiting capture; false without one.
  virtual bool waitFrame() = 0;
  virtual bool isCaptureRunning() const = 0;
  virtual bool isFingerFilteringRetried() const = 0;
  // Null when there is nothing to give (see the device object).
  virtual BiometricSamplePtr getSample() = 0;
  virtual BiometricSamplePtr getFrame() = 0;
  virtual void sendDetectionEvents() = 0;
  virtual void getVideoFormats(std::vector<VideoFormat>& o_formats) const = 0;
  virtual void getSampleFormats(std::vector<SampleFormat>& o_formats) const = 0;
  // Answered later, through event 5.
  virtual void calibrateDevice(const DeviceCommandRequestCalibrateDevice* i_request) = 0;
  virtual DeviceResult setLedsState(const DeviceCommandRequestSetLedsState* i_request) = 0;
  virtual DeviceResult setBuzzer(const DeviceCommandRequestSetBuzzer* i_request) = 0;
  virtual void setCaptureParameters(const DeviceCommandRequestSetCaptureParameters* i_request) = 0;
  virtual void subscribeEvents(const DeviceCommandRequestSubscribe* i_request) = 0;
};

// Made by the TrelmManager constructor; one at a time (the device object is a single instance).
// The program links the device object's; the manager's tests link a scripted one.
std::unique_ptr<DeviceObjectInterface> createDeviceObject(DeviceObjectEventCallback i_callback,
                                                          void* i_context);
