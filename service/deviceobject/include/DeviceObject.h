// TrelmService's contact with the scanner: drives Halcore for device 0 and reports to its owner
// through one event callback (0 ready, 1 gone, 2 capture complete, 3 capture failed,
// 4 feedback message to send with a new request identifier, 5 answer to send as built; the
// messages of 4 and 5 become the receiver's).
#pragma once

#include "BDS_Halcore.h"
#include "BiometricSample.h"
#include "DeviceCommandRequest.h"
#include "DeviceListener.h"
#include "DeviceObjectSingleton.h"
#include "XMLListRecords.h"
#include "XMLObject.h"
#include "tessel.h"

#include <atomic>
#include <cstddef>
#include <mutex>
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

// m_deviceState values.
enum {
  DEVICE_STATE_NONE = 0,
  DEVICE_STATE_OPENING = 1,
  DEVICE_STATE_OPENED = 2,
  DEVICE_STATE_INITIALISED = 3
};

// Bytes of the live-frame buffer: the largest frame that is kept.
constexpr size_t DEVICE_FRAME_BUFFER_SIZE = 2560000;

// Halcore's plug callbacks; both arguments are ignored.
int TrelmCallbackDevicePlugged(int i_deviceIndex, void* i_userContext);
int TrelmCallbackDeviceUnplugged(int i_deviceIndex, void* i_userContext);

class DeviceObject : public Singleton<DeviceObject, CDeviceObjectFactory<DeviceObject>> {
 public:
  DeviceObject(DeviceObjectEventCallback i_callback, void* i_context);
  ~DeviceObject() override;
  DeviceObject(const DeviceObject&) = delete;
  DeviceObject& operator=(const DeviceObject&) = delete;

  // Lifecycle (service thread, plug callbacks, destroying thread).
  void startDevice();
  void checkDeviceConnected();
  void stopDevice();
  void processConnectionEvent(int i_event);
  // A copy: the opening thread and the plug callbacks rewrite it while others read it.
  std::string getSerialNumber() const {
    std::lock_guard<std::mutex> l_lock(m_serialMutex);
    return m_serialNumber;
  }
  int getDeviceState() const { return m_deviceState; }

  // Capture (request-queue thread). On 0 startCapture owns i_request.
  int startCapture(DeviceCommandRequestStartCapture* i_request);
  int forceCapture();
  bool stopCapture();
  void stopCaptureThread();
  bool waitFrame();
  bool isCaptureRunning() const { return m_captureThread != 0; }
  bool isFingerFilteringRetried() const { return m_fingerFilteringRetried; }

  // Samples, frames and feedback (request-queue thread). The caller owns the sample and the
  // record buffer in it.
  BiometricSample* getSample();
  BiometricSample* getFrame();
  void sendDetectionEvents();
  static void getVideoFormats(std::vector<VideoFormat>& o_formats);
  static void getSampleFormats(std::vector<SampleFormat>& o_formats);
  // The caller holds m_videoMutex.
  void buildUserFeedback(std::vector<UserFeedbackMessage>& o_messages) const;
  void buildQualities(std::vector<BiometricQuality>& o_qualities) const;
  void buildBoundingBoxes(std::vector<BiometricBoundingBox>& o_boxes) const;
  // io_buffer gets a new malloc'd record on success, else stays; o_length is 0 on failure.
  static void convertToISO(const unsigned char* i_pixels, size_t i_size, int i_width,
                           int i_height, int i_position, unsigned char** io_buffer,
                           int* o_length);

  // Device commands (request-queue thread).
  void calibrateDevice(const DeviceCommandRequestCalibrateDevice* i_request);
  int setLedsState(const DeviceCommandRequestSetLedsState* i_request);
  int setBuzzer(const DeviceCommandRequestSetBuzzer* i_request);
  void setCaptureParameters(const DeviceCommandRequestSetCaptureParameters* i_request);
  void subscribeEvents(const DeviceCommandRequestSubscribe* i_request);

  // Halcore's live-frame callback; i_userContext is the object.
  static int sdkCallback(int i_handle, BDS_Image* i_image, BDS_LiveProcessInfo* i_info,
                         unsigned char* io_liveAction, void* i_userContext);

  // Test hook: the longest wait of waitFrame, 500 ms by default.
  static void setFrameWaitMs(uint32_t i_milliseconds);

 private:
  static void* startingProcess_win(void* i_object);
  static void* captureProcess_win(void* i_object);
  static void* calibrationProcess_win(void* i_object);
  void startingProcess();
  void captureProcess();
  void calibrationProcess();
  void forceCaptureProcess();
  void arrival();
  void removal();
  void waitStartingThread();
  void waitCalibrationThread();
  void releaseCapturedImage();
  void setSerialNumber(const std::string& i_serialNumber);
  void ledsOff();
  void endSignal();
  void stopAcquisition();
  void sendEvent(int i_event, XMLObject* i_message);
  void sendAnswer(const std::string& i_requestId, int i_returnValue, int i_failureReason);
  void makeFrameSample(BiometricSample* io_sample);
  int capturePosition() const { return m_capturePosition; }

  DeviceListener* m_device_listener;
  std::atomic<int> m_deviceState{DEVICE_STATE_NONE};
  std::atomic<int> m_captureState{0};
  DeviceObjectEventCallback m_eventCallback;
  void* m_eventContext;
  std::atomic<DeviceCommandRequestStartCapture*> m_captureRequest{nullptr};
  DeviceCommandRequestSubscribe m_subscription;
  DeviceCommandRequestSetCaptureParameters m_captureParameters;
  BDS_PresenceDetectionResult m_previousDetection;
  BDS_PresenceDetectionResult m_currentDetection;
  std::atomic<int> m_captureThread{0};
  std::atomic<int> m_startingThread{0};
  std::atomic<int> m_calibrationThread{0};
  HANDLE m_videoMutex;
  HANDLE m_cnxEventsMutex;
  HANDLE m_captureParametersMutex;
  HANDLE m_subscriptionMutex;
  HANDLE m_buzzerMutex;
  unsigned char* m_frameBuffer;
  HANDLE m_frameEvent;
  std::atomic<int> m_sdkHandle{-1};
  BDS_Image m_frame;
  BDS_Image m_capturedImage;
  std::atomic<int> m_captureMode{0};
  std::atomic<int> m_ledMode{0};
  std::string m_serialNumber;
  mutable std::mutex m_serialMutex;
  std::string m_calibrationRequestId;
  std::atomic<bool> m_acquisitionStarted{false};
  std::atomic<bool> m_detectionRunning{false};
  std::atomic<bool> m_forceRequested{false};
  std::atomic<bool> m_stopRequested{false};
  std::atomic<bool> m_imageCaptured{false};
  std::atomic<bool> m_fingerFiltering{false};
  std::atomic<bool> m_fingerFilteringRetried{false};
  // Settings of the current capture, taken from its request before the capture thread starts,
  // so that no thread reads a request that a removal may delete.
  std::atomic<int> m_capturePosition{0};
  int m_missingCount = 0;
  int m_videoFormatId = 0;
  int m_sampleFormatId = 0;
  bool m_hasCaptureTimeout = false;
  int m_captureTimeout = 0;
};
