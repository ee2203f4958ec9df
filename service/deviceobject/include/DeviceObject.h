// TrelmService's contact with the scanner: drives Halcore for device 0 and reports to its
// owner through one event callback (DeviceObjectInterface.h).
//
// Its parts: DeviceConnection (the scanner's handle, state, opening, acquisition and buzzer),
// CaptureSession (the one capture and its state machine), FrameStore (the latest live frame,
// its detection results and the captured image) and DeviceEvents (the receiver). The object
// runs the capture and calibration threads and the commands over them.
#pragma once

#include "BDS_Halcore.h"
#include "CaptureSession.h"
#include "DeviceConnection.h"
#include "DeviceEvents.h"
#include "DeviceObjectInterface.h"
#include "DeviceObjectSingleton.h"
#include "FrameStore.h"
#include "tessel_hold.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

// Halcore's plug callbacks; both arguments are ignored.
int TrelmCallbackDevicePlugged(int i_deviceIndex, void* i_userContext);
int TrelmCallbackDeviceUnplugged(int i_deviceIndex, void* i_userContext);

class DeviceObject : public Singleton<DeviceObject, CDeviceObjectFactory<DeviceObject>>,
                     public DeviceObjectInterface {
 public:
  DeviceObject(DeviceObjectEventCallback i_callback, void* i_context);
  ~DeviceObject() override;
  DeviceObject(const DeviceObject&) = delete;
  DeviceObject& operator=(const DeviceObject&) = delete;

  // Lifecycle (service thread, plug callbacks, destroying thread).
  void startDevice() override;
  void checkDeviceConnected() override;
  void stopDevice();
  void processConnectionEvent(int i_event) TESSEL_EXCLUDES(m_cnxEventsMutex);
  std::string getSerialNumber() const override { return m_connection.serialNumber(); }
  int getDeviceState() const { return m_connection.state(); }

  // Capture (request-queue thread).
  DeviceResult startCapture(std::unique_ptr<DeviceCommandRequestStartCapture> i_request) override;
  DeviceResult forceCapture() override;
  bool stopCapture() override;
  void stopCaptureThread();
  bool waitFrame() override;
  bool isCaptureRunning() const override { return m_session.state().running(); }
  bool isFingerFilteringRetried() const override { return m_session.isFingerFilteringRetried(); }

  // Samples, frames and feedback (request-queue thread). The sample of the last capture (null
  // without a capture request or when the single-finger cut fails); the latest live frame of
  // the waiting capture (null without one).
  BiometricSamplePtr getSample() override;
  BiometricSamplePtr getFrame() override;
  void sendDetectionEvents() override;
  void getVideoFormats(std::vector<VideoFormat>& o_formats) const override;
  void getSampleFormats(std::vector<SampleFormat>& o_formats) const override;
  // io_buffer gets a new malloc'd record on success, else stays; o_length is 0 on failure.
  static void convertToISO(const unsigned char* i_pixels, size_t i_size, int i_width, int i_height,
                           int i_position, unsigned char** io_buffer, int* o_length);

  // Device commands (request-queue thread).
  void calibrateDevice(const DeviceCommandRequestCalibrateDevice* i_request) override;
  DeviceResult setLedsState(const DeviceCommandRequestSetLedsState* i_request) override;
  DeviceResult setBuzzer(const DeviceCommandRequestSetBuzzer* i_request) override;
  void setCaptureParameters(const DeviceCommandRequestSetCaptureParameters* i_request) override
      TESSEL_EXCLUDES(m_captureParametersMutex);
  void subscribeEvents(const DeviceCommandRequestSubscribe* i_request) override
      TESSEL_EXCLUDES(m_subscriptionMutex);

  // Halcore's live-frame callback; i_userContext is the object.
  static int sdkCallback(int i_handle, BDS_Image* i_image, BDS_LiveProcessInfo* i_info,
                         unsigned char* io_liveAction, void* i_userContext);

  // Test hook: the longest wait of waitFrame, 500 ms by default.
  static void setFrameWaitMs(uint32_t i_milliseconds);

 private:
  static void* captureProcess_win(void* i_object);
  static void* calibrationProcess_win(void* i_object);
  void captureProcess();
  void calibrationProcess();
  void forceCaptureProcess(const CaptureSettings& i_settings);
  void arrival();
  void removal();
  void waitCalibrationThread();
  void ledsOff();
  void endSignal();
  void stopAcquisition();
  // The end of a capture that delivered an image (i_result 0) or failed.
  void endCapture(int i_result, const char* i_complete, const char* i_error);

  DeviceEvents m_events;
  DeviceConnection m_connection;
  CaptureSession m_session;
  FrameStore m_frames;

  // Lock order: "DeviceObjectMutexCnxEvents" first: it is held across a whole arrival or
  // removal, while the removal stops the capture and the receiver handles event 1 (which takes
  // the manager's and the servers' locks). "DeviceObjectMutexVideo" (FrameStore) comes before
  // the subscription's "DeviceObjectMutexCaptureParameters", in GetFrame and in the feedback
  // events alike. The capture session's lock, the serial number's and the buzzer's
  // "DeviceObjectMutexBUZZER" are leaves: nothing is taken under them. The capture parameters
  // and the subscription are one kernel mutex under two handles: whoever holds one holds the
  // other.
  tessel::Mutex m_cnxEventsMutex{"DeviceObjectMutexCnxEvents"};
  tessel::Mutex m_captureParametersMutex{"DeviceObjectMutexCaptureParameters"};
  tessel::Mutex m_subscriptionMutex{"DeviceObjectMutexCaptureParameters"};
  // Accumulated by SetCaptureParameters, read by each capture thread as it starts.
  DeviceCommandRequestSetCaptureParameters m_captureParameters
      TESSEL_GUARDED_BY(m_captureParametersMutex);
  DeviceCommandRequestSubscribe m_subscription TESSEL_GUARDED_BY(m_subscriptionMutex);
  // Non-zero while the calibration thread runs: marked before it starts, cleared as its last
  // act.
  std::atomic<int> m_calibrationThread{0};
  std::string m_calibrationRequestId;
};
