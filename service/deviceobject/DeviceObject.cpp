// Construction, destruction, start and stop of the device object.
#include "DeviceObject.h"

#include <cstdlib>
#include <cstring>

#include "DeviceObjectLog.h"

DeviceObject::DeviceObject(DeviceObjectEventCallback i_callback, void* i_context)
    : m_device_listener(nullptr), m_eventCallback(i_callback), m_eventContext(i_context) {
  memset(&m_frame, 0, sizeof(m_frame));
  memset(&m_capturedImage, 0, sizeof(m_capturedImage));
  memset(&m_currentDetection, 0, sizeof(m_currentDetection));
  memset(&m_previousDetection, 0, sizeof(m_previousDetection));
  m_videoMutex = CreateMutexWin(0, "DeviceObjectMutexVideo");
  m_cnxEventsMutex = CreateMutexWin(0, "DeviceObjectMutexCnxEvents");
  // One kernel mutex under two handles: the parameters and the subscription share it.
  m_captureParametersMutex = CreateMutexWin(0, "DeviceObjectMutexCaptureParameters");
  m_subscriptionMutex = CreateMutexWin(0, "DeviceObjectMutexCaptureParameters");
  m_buzzerMutex = CreateMutexWin(0, "DeviceObjectMutexBUZZER");
  m_frameEvent = nullptr;
  createWindowsEvent(&m_frameEvent, 0, 1, "DeviceObjectEvent");
  m_device_listener = new DeviceListener(this);
  m_frameBuffer = static_cast<unsigned char*>(malloc(DEVICE_FRAME_BUFFER_SIZE));
  if (m_frameBuffer == nullptr) {
    // Captures and samples still work; live frames are not kept, so GetFrame has none.
    DO_LOG(0, "=== ERROR the live frame buffer could not be allocated \n");
  }
}

DeviceObject::~DeviceObject() {
  stopDevice();
  delete m_captureRequest.exchange(nullptr);
  free(m_frameBuffer);
  delete m_device_listener;
  closeWindowsHandle(&m_videoMutex);
  closeWindowsHandle(&m_cnxEventsMutex);
  closeWindowsHandle(&m_captureParametersMutex);
  closeWindowsHandle(&m_subscriptionMutex);
  closeWindowsHandle(&m_buzzerMutex);
  closeWindowsHandle(&m_frameEvent);
}

void DeviceObject::startDevice() {
  int l_result = BDS_DefineDeviceNotificationProcess(m_sdkHandle, TrelmCallbackDeviceUnplugged,
                                                     TrelmCallbackDevicePlugged);
  if (l_result != 0) {
    DO_LOG(1, "=== ERROR BDS_DefineDeviceNotificationProcess ret_sdk = %d  \n", l_result);
  }
  if (m_device_listener->isDeviceConnected(false)) {
    if (m_deviceState == DEVICE_STATE_INITIALISED) {
      DO_LOG(1, "Device already plugged and initilized on starting. \n");
    } else {
      processConnectionEvent(0);
    }
  }
}

void DeviceObject::checkDeviceConnected() {
  if (m_deviceState == DEVICE_STATE_INITIALISED) {
    DO_LOG(1, "Device connected and initialized. \n");
    if (m_eventCallback != nullptr) {
      sendEvent(DEVICE_EVENT_READY, nullptr);
    }
  } else {
    DO_LOG(1, "Device unpplugged or not initialized;  Device state = %d \n", m_deviceState.load());
  }
}

void DeviceObject::stopDevice() {
  waitStartingThread();
  stopCaptureThread();
  waitCalibrationThread();
  memset(&m_frame, 0, sizeof(m_frame));
  releaseCapturedImage();
  if (m_sdkHandle != -1) {
    DO_LOG(1, "Stopping device ... \n");
    int l_result = BDS_CloseDeviceStandBy(m_sdkHandle);
    if (l_result != 0) {
      DO_LOG(
          1,
          "=== ERROR BDS_CloseDeviceStandBy when stopping the device, ret = %d sdk handle = %d \n",
          l_result, m_sdkHandle.load());
    } else {
      DO_LOG(1, "Device stopped \n");
    }
    m_sdkHandle = -1;
  }
}

void DeviceObject::sendEvent(int i_event, XMLObject* i_message) {
  if (m_eventCallback != nullptr) {
    m_eventCallback(i_event, i_message, m_eventContext);
  } else {
    delete i_message;
  }
}

void DeviceObject::releaseCapturedImage() {
  if (m_capturedImage.m_imageData != nullptr) {
    BDS_FreeMemoryOfImage(&m_capturedImage);
  }
  memset(&m_capturedImage, 0, sizeof(m_capturedImage));
  m_imageCaptured = false;
}

void DeviceObject::waitCalibrationThread() {
  while (m_calibrationThread != 0) {
    Sleep(DO_POLL_MS);
  }
}
