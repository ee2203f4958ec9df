// The capture thread: detected (Auto) or waited-for (Manual) image, forced direct image, end.
#include <cstring>

#include "DeviceObject.h"
#include "DeviceObjectLog.h"
#include "DevicePositions.h"

namespace {

// Live sampling mode of the request's video format; 4 without one.
int liveSamplingMode(int i_videoFormatId) {
  std::vector<VideoFormat> l_formats;
  DeviceObject::getVideoFormats(l_formats);
  for (const VideoFormat& l_format : l_formats) {
    if (l_format.m_videoFormatId == i_videoFormatId) {
      return l_format.m_samplingMode;
    }
  }
  return 4;
}

int directSamplingMode(int i_sampleFormatId) {
  std::vector<SampleFormat> l_formats;
  DeviceObject::getSampleFormats(l_formats);
  for (const SampleFormat& l_format : l_formats) {
    if (l_format.m_formatId == i_sampleFormatId) {
      return l_format.m_samplingMode;
    }
  }
  return 1;
}

bool isSwitch(int i_value) { return i_value == SWITCH_DISABLED || i_value == SWITCH_ENABLED; }

int switchOrOff(int i_value) { return isSwitch(i_value) ? i_value : SWITCH_DISABLED; }

}  // namespace

void* DeviceObject::captureProcess_win(void* i_object) {
  static_cast<DeviceObject*>(i_object)->captureProcess();
  return nullptr;
}

void DeviceObject::stopAcquisition() {
  int l_result = BDS_StopAcq(m_sdkHandle);
  if (l_result == 0) {
    m_acquisitionStarted = false;
  } else {
    DO_LOG(1, "=== ERROR BDS_StopAcq ret_stop_acq = %d \n", l_result);
  }
}

void DeviceObject::endSignal() {
  WaitForSingleObject(m_buzzerMutex, INFINITE);
  if (BDS_SetBuzzer(m_sdkHandle, 660, 200) != 0) {
    DO_LOG(1, "=== ERROR BDS_SetBuzzer \n");
  }
  ReleaseMutex(m_buzzerMutex);
}

void DeviceObject::captureProcess() {
  releaseCapturedImage();

  WaitForSingleObject(m_captureParametersMutex, INFINITE);
  int l_detectionMode =
      m_captureParameters.getHasDetectionMode() ? m_captureParameters.getDetectionMode() : 1;
  int l_background = m_captureParameters.getBackgroundCancellation();
  int l_flare = m_captureParameters.getFlareCancellation();
  ReleaseMutex(m_captureParametersMutex);
  // Halcore's own process parameters stay unless the Device Manager set one of them.
  bool l_giveProcess = isSwitch(l_background) || isSwitch(l_flare);
  BDS_ProcessParameters l_process;
  l_process.m_backgroundCancellation = switchOrOff(l_background);
  l_process.m_flareCancellation = switchOrOff(l_flare);
  l_process.m_acquisitionAreaType = 1;

  int l_fingers = capturePositionInfo(m_capturePosition).m_fingers;
  if (m_missingCount < l_fingers) {
    l_fingers -= m_missingCount;
  } else {
    DO_LOG(1,
           "=== ERROR Invalid finger numbers : expected number of fingers = %d  missing fingers "
           "number = %d \n",
           l_fingers, m_missingCount);
  }
  int l_timeout = m_hasCaptureTimeout ? m_captureTimeout : 0;
  int l_sampling = liveSamplingMode(m_videoFormatId);
  BDS_PresenceDetectionResult l_detection;
  memset(&l_detection, 0, sizeof(l_detection));

  int l_result = BDS_SetParametersForLiveMode(m_sdkHandle, l_sampling);
  if (l_result != 0) {
    DO_LOG(1, "=== ERROR BDS_SetParametersForLiveMode ret = %d , sampling mode = %d \n", l_result,
           l_sampling);
  } else if (m_captureMode == MODE_AUTO) {
    l_result = BDS_SetParametersForDetectionMode(m_sdkHandle, l_detectionMode, l_fingers);
    if (l_result != 0) {
      DO_LOG(1, "=== ERROR BDS_SetParametersForDetectionMode ret = %d \n", l_result);
    } else if (l_giveProcess &&
               (l_result = BDS_SetProcessParameters(m_sdkHandle, &l_process)) != 0) {
      DO_LOG(1, "=== ERROR BDS_SetProcessParameters ret = %d \n", l_result);
    } else {
      DO_LOG(1,
             "Before BDS_GetDetectedImage  /  detection mode = %d finger number = %d capture "
             "timeout = %d \n",
             l_detectionMode, l_fingers, l_timeout);
      if (m_stopRequested || m_forceRequested) {
        DO_LOG(1,
               "BDS_GetDetectedImage process stopped before starting : Stop capture = %d  Force "
               "capture %d \n",
               m_stopRequested.load(), m_forceRequested.load());
      } else {
        m_detectionRunning = true;
        for (;;) {
          int l_count = 0;
          l_result = BDS_GetDetectedImage(m_sdkHandle, l_timeout, &m_capturedImage, &l_detection,
                                          &l_count);
          DO_LOG(1, "BDS_GetDetectedImage : detected fingers number = %d \n", l_count);
          if (!m_fingerFiltering || m_stopRequested || m_forceRequested || l_count == l_fingers) {
            break;
          }
          m_fingerFilteringRetried = true;
          int l_free = BDS_FreeMemoryOfImage(&m_capturedImage);
          if (l_free != 0) {
            DO_LOG(1, "Error in  BDS_FreeMemoryOfImage : %d \n", l_free);
          }
          Sleep(10);
        }
        m_detectionRunning = false;
        if (l_result == 0) {
          DO_LOG(1, "After BDS_GetDetectedImage : detection status = %d \n", l_detection.m_state);
        } else {
          DO_LOG(1, "=== ERROR BDS_GetDetectedImage ret = %d,  detection status = %d \n", l_result,
                 l_detection.m_state);
        }
      }
    }
  } else {
    DO_LOG(1, "Manual capture, waiting for a force capture request or a stop capture request  \n");
    while (!m_forceRequested && !m_stopRequested) {
      Sleep(DO_POLL_MS);
    }
  }

  m_captureState = 0;
  SetEvent(m_frameEvent);
  if (m_ledMode == MODE_AUTO) {
    ledsOff();
  }
  if (m_stopRequested) {
    if (m_deviceState == DEVICE_STATE_NONE) {
      DO_LOG(1,
             "Exit capture process after a Stop Capture request - The DRVK is no more plugged. \n");
    } else {
      int l_stop = BDS_StopAcq(m_sdkHandle);
      if (l_stop == 0) {
        m_acquisitionStarted = false;
        DO_LOG(1, "Exit capture process after a Stop Capture request \n");
      } else {
        DO_LOG(1, "=== ERROR BDS_StopAcq ret_stop_acq = %d \n", l_stop);
      }
    }
    m_stopRequested = false;
  } else if (m_forceRequested) {
    DO_LOG(1, "Exit Auto/Manual process for BDS_GetDirectImage capture process. \n");
    forceCaptureProcess();
  } else if (m_deviceState == DEVICE_STATE_NONE) {
    DO_LOG(1, "Exit capture process after a detection - The DRVK is no more plugged. \n");
  } else if (l_result == 0) {
    DO_LOG(1, "Capture Complete with BDS_GetDetectedImage \n");
    m_imageCaptured = true;
    endSignal();
    stopAcquisition();
    sendEvent(DEVICE_EVENT_CAPTURE_COMPLETE, nullptr);
  } else {
    DO_LOG(1, "Capture Error with BDS_GetDetectedImage \n");
    stopAcquisition();
    sendEvent(DEVICE_EVENT_CAPTURE_FAILED, nullptr);
  }
  if (l_result == RC_DEVICE_WAS_UNPLUGGED && m_deviceState != DEVICE_STATE_NONE) {
    DO_LOG(1,
           "Exit capture process and 'Unplugged' not detected by m_device_listener .............. "
           "\n");
    BDS_CloseUnpluggedDevice(m_sdkHandle);
  }
  m_captureThread = 0;
}

void DeviceObject::forceCaptureProcess() {
  releaseCapturedImage();
  int l_sampling = directSamplingMode(m_sampleFormatId);
  unsigned int l_timeout =
      m_hasCaptureTimeout ? static_cast<unsigned int>(m_captureTimeout) : 300000u;
  int l_result = BDS_SetParametersForDirectMode(m_sdkHandle, l_sampling);
  if (l_result != 0) {
    DO_LOG(1, "=== ERROR BDS_SetParametersForDirectMode ret = %d \n", l_result);
  } else {
    DO_LOG(1, "Before BDS_GetDirectImage \n");
    l_result = BDS_GetDirectImage(m_sdkHandle, l_timeout, &m_capturedImage);
    if (l_result == 0) {
      DO_LOG(1, "After BDS_GetDirectImage \n");
    } else {
      DO_LOG(1, "=== ERROR BDS_GetDirectImage ret = %d \n", l_result);
    }
  }
  m_forceRequested = false;
  if (m_deviceState == DEVICE_STATE_NONE) {
    DO_LOG(1,
           "Exit capture process after a Force Capture request - The DRVK is no more plugged. \n");
  } else if (l_result == 0) {
    DO_LOG(1, "Capture Complete with BDS_GetDirectImage \n");
    m_imageCaptured = true;
    endSignal();
    stopAcquisition();
    sendEvent(DEVICE_EVENT_CAPTURE_COMPLETE, nullptr);
  } else {
    DO_LOG(1, "Capture Error with BDS_GetDirectImage \n");
    stopAcquisition();
    sendEvent(DEVICE_EVENT_CAPTURE_FAILED, nullptr);
  }
}
