// Start, force and stop of a capture, and the GetFrame wait.
#include <atomic>
#include <cstring>

#include "BDS_OSThread.h"
#include "DeviceObject.h"
#include "DeviceObjectLog.h"
#include "DevicePositions.h"

namespace {
std::atomic<uint32_t> g_u_frameWaitMs{500};
}  // namespace

std::atomic<int> g_i_frameCounter{0};

void DeviceObject::setFrameWaitMs(uint32_t i_milliseconds) { g_u_frameWaitMs = i_milliseconds; }

void DeviceObject::ledsOff() {
  for (unsigned int l_led = 0; l_led < DO_LED_COUNT; ++l_led) {
    if (BDS_SetLedState(m_sdkHandle, l_led, 0) != 0) {
      DO_LOG(1, "=== ERROR BDS_SetLedState(LED_OFF), LED index : %d  \n", static_cast<int>(l_led));
    }
  }
}

int DeviceObject::startCapture(DeviceCommandRequestStartCapture* i_request) {
  DO_LOG(1, "Entering process Start Capture \n");
  if (m_deviceState != DEVICE_STATE_INITIALISED) {
    DO_LOG(1, "=== ERROR Start Capture while the device state is NOK,  state = %d \n",
           m_deviceState.load());
    return 2;
  }
  if (m_calibrationThread != 0) {
    DO_LOG(1, "=== ERROR Calibration in progress \n");
    return 3;
  }
  if (i_request->getHasCaptureTimeout() && i_request->getCaptureTimeout() < 0) {
    DO_LOG(1, "=== ERROR Start Capture with invalid capture time out : %d \n",
           i_request->getCaptureTimeout());
    return 1;
  }
  if (m_captureThread != 0) {
    DO_LOG(1,
           "=== ERROR Capture process is already running or in stopping state. Capture state : %d "
           "Capture mode : %d GetDetectedImage : %d , GetDirectImage : %d, Stop request : %d \n",
           m_captureState.load(), m_captureMode.load(), m_detectionRunning.load(),
           m_forceRequested.load(), m_stopRequested.load());
    return 5;
  }
  g_i_frameCounter = 0;
  WaitForSingleObject(m_videoMutex, INFINITE);
  memset(&m_frame, 0, sizeof(m_frame));
  // The end of the previous capture left the event set: a GetFrame of this one waits for
  // this capture's first frame.
  ResetEvent(m_frameEvent);
  ReleaseMutex(m_videoMutex);
  releaseCapturedImage();
  m_detectionRunning = false;
  m_forceRequested = false;
  m_stopRequested = false;
  int l_result = BDS_StartAcq(m_sdkHandle);
  if (l_result != 0) {
    DO_LOG(1, "=== ERROR BDS_StartAcq  return = %d sdk handle = %d \n", l_result,
           m_sdkHandle.load());
    return 5;
  }
  m_acquisitionStarted = true;
  m_capturePosition = i_request->getBiometricPosition();
  m_missingCount = static_cast<int>(i_request->getMissingBiometrics().size());
  m_videoFormatId = i_request->getVideoFormatId();
  m_sampleFormatId = i_request->getSampleFormatId();
  m_hasCaptureTimeout = i_request->getHasCaptureTimeout();
  m_captureTimeout = i_request->getCaptureTimeout();
  m_captureMode =
      i_request->getCaptureMode() == MODE_NOT_GIVEN ? MODE_AUTO : i_request->getCaptureMode();
  m_ledMode = i_request->getLedMode() == MODE_NOT_GIVEN ? MODE_AUTO : i_request->getLedMode();
  delete m_captureRequest.exchange(i_request);

  if (m_ledMode == MODE_AUTO) {
    ledsOff();
    CapturePositionInfo l_info = capturePositionInfo(m_capturePosition);
    if (l_info.m_led < 0) {
      DO_LOG(1, "=== ERROR Biometric position is unknown \n");
    } else {
      l_result =
          BDS_SetLedState(m_sdkHandle, static_cast<unsigned int>(l_info.m_led), DO_LED_GREEN);
      if (l_result != 0) {
        DO_LOG(1, "=== ERROR BDS_SetLedState  return = %d position = %d \n", l_result,
               m_capturePosition.load());
      }
    }
  }
  DO_LOG(1,
         "Start capture, video format Id = %d , sample format Id = %d Capture mode = %d, LEDs mode "
         "= %d \n",
         m_videoFormatId, m_sampleFormatId, m_captureMode.load(), m_ledMode.load());
  WaitForSingleObject(m_videoMutex, INFINITE);
  memset(&m_currentDetection, 0, sizeof(m_currentDetection));
  memset(&m_previousDetection, 0, sizeof(m_previousDetection));
  ReleaseMutex(m_videoMutex);
  m_captureThread = 1;
  m_captureState = 1;
  int l_error = BDS_OS_CreateThread(captureProcess_win, 0, this, nullptr);
  if (l_error != 0) {
    // Without its thread the capture cannot end: undo the start.
    DO_LOG(1, "=== ERROR the capture thread could not start, error = %d \n", l_error);
    m_captureState = 0;
    stopAcquisition();
    m_captureThread = 0;
    return 5;
  }
  return 0;
}

int DeviceObject::forceCapture() {
  DO_LOG(1, "Entering process Force Capture \n");
  if (m_deviceState != DEVICE_STATE_INITIALISED) {
    DO_LOG(1, "=== ERROR Force Capture while the device state is NOK,  state = %d \n",
           m_deviceState.load());
    return 2;
  }
  if (m_calibrationThread != 0) {
    DO_LOG(1, "=== ERROR Calibration in progress \n");
    return 3;
  }
  if (m_captureThread == 0) {
    return 4;
  }
  if (m_captureMode == MODE_MANUAL || m_detectionRunning) {
    m_forceRequested = true;
  } else {
    DO_LOG(1, "Force capture : already captured with GetDetectedImage \n");
  }
  return 0;
}

void DeviceObject::stopCaptureThread() {
  if (m_captureThread == 0) {
    return;
  }
  DO_LOG(1,
         "Stopping capture process; Capture state : %d  -  Capture mode : %d  -  GetDetectedImage "
         "is running : %d  -  GetDirectImage is running : %d \n",
         m_captureState.load(), m_captureMode.load(), m_detectionRunning.load(),
         m_forceRequested.load());
  m_stopRequested = true;
  SetEvent(m_frameEvent);
  while (m_captureThread != 0) {
    Sleep(DO_POLL_MS);
  }
}

bool DeviceObject::stopCapture() {
  DO_LOG(1, "Entering process Stop Capture \n");
  stopCaptureThread();
  if (m_acquisitionStarted) {
    DO_LOG(1, "=== ERROR Acquisition is still running after 'Stop capture' request is processed. ");
    return false;
  }
  return true;
}

bool DeviceObject::waitFrame() {
  if (m_captureState != 1 || m_stopRequested || m_forceRequested) {
    return false;
  }
  DO_LOG(1, "=== Waiting Frame \n");
  if (WaitForSingleObject(m_frameEvent, g_u_frameWaitMs) == WAIT_OBJECT_0) {
    ResetEvent(m_frameEvent);
    DO_LOG(1, "=== Frame Received \n");
    return true;
  }
  DO_LOG(1, "=== TimeOut on Waiting Frame \n");
  return false;
}
