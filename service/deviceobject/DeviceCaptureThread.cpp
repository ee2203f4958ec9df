// The capture thread: detected (Auto) or waited-for (Manual) image, forced direct image, end.
#include <cstring>

#include "DeviceFormats.h"
#include "DeviceObject.h"
#include "DeviceObjectLog.h"
#include "DevicePositions.h"

namespace {

bool isSwitch(int i_value) { return i_value == SWITCH_DISABLED || i_value == SWITCH_ENABLED; }

// Any value other than the two switch values, such as one not given, counts as disabled.
int switchOrOff(int i_value) { return isSwitch(i_value) ? i_value : SWITCH_DISABLED; }

}  // namespace

void* DeviceObject::captureProcess_win(void* i_object) {
  static_cast<DeviceObject*>(i_object)->captureProcess();
  return nullptr;
}

// A failure to stop is logged and does not change the capture's result.
void DeviceObject::stopAcquisition() {
  int l_result = m_connection.stopAcq();
  if (l_result != 0) {
    DO_LOG(1, "=== ERROR BDS_StopAcq ret_stop_acq = %d \n", l_result);
  }
}

void DeviceObject::endSignal() {
  if (m_connection.buzz(660, 200) != 0) {
    DO_LOG(1, "=== ERROR BDS_SetBuzzer \n");
  }
}

// Reports the capture's outcome. The image is marked as captured and the acquisition stopped
// before the event goes out, because the receiver may fetch the sample as soon as it hears of the
// completion.
void DeviceObject::endCapture(int i_result, const char* i_complete, const char* i_error) {
  if (i_result == 0) {
    DO_LOG(1, "%s", i_complete);
    m_frames.markCaptured();
    endSignal();
    stopAcquisition();
    m_events.send(DEVICE_EVENT_CAPTURE_COMPLETE, nullptr);
  } else {
    DO_LOG(1, "%s", i_error);
    stopAcquisition();
    m_events.send(DEVICE_EVENT_CAPTURE_FAILED, nullptr);
  }
}

// Runs one capture on its own thread: sets up the SDK, waits for a detected image (Auto) or a
// request (Manual), then ends by stop, by direct image or by the detection's result. l_result
// carries the first setup or detection error down to endCapture, which turns it into the failure
// event.
void DeviceObject::captureProcess() {
  m_frames.releaseCaptured();
  const CaptureSettings l_settings = m_session.settings();
  const int l_handle = m_connection.handle();

  int l_detectionMode = 1;
  int l_background = 0;
  int l_flare = 0;
  {
    // Copied under the mutex, so setCaptureParameters cannot change them halfway and is not
    // blocked during the long SDK calls. A request that arrives later affects the next capture.
    tessel::Hold l_hold(m_captureParametersMutex);
    l_detectionMode =
        m_captureParameters.getHasDetectionMode() ? m_captureParameters.getDetectionMode() : 1;
    l_background = m_captureParameters.getBackgroundCancellation();
    l_flare = m_captureParameters.getFlareCancellation();
  }
  // Halcore's own process parameters stay unless the Device Manager set one of them.
  bool l_giveProcess = isSwitch(l_background) || isSwitch(l_flare);
  BDS_ProcessParameters l_process;
  // Both values are sent together: if just the background cancellation was given, the flare
  // cancellation goes out as disabled.
  l_process.m_backgroundCancellation = switchOrOff(l_background);
  l_process.m_flareCancellation = switchOrOff(l_flare);
  l_process.m_acquisitionAreaType = 1;

  int l_fingers = capturePositionInfo(l_settings.m_position).m_fingers;
  // With 4 fingers and 1 missing, 3 are expected. With 4 missing, nothing would be left to detect,
  // so the error is logged and the count stays 4.
  if (l_settings.m_missingCount < l_fingers) {
    l_fingers -= l_settings.m_missingCount;
  } else {
    DO_LOG(1,
           "=== ERROR Invalid finger numbers : expected number of fingers = %d  missing fingers "
           "number = %d \n",
           l_fingers, l_settings.m_missingCount);
  }
  // Without a timeout the detection is given 0, whereas forceCaptureProcess uses 300000.
  int l_timeout = l_settings.m_hasCaptureTimeout ? l_settings.m_captureTimeout : 0;
  int l_sampling = liveSamplingMode(l_settings.m_videoFormatId);
  BDS_PresenceDetectionResult l_detection;
  memset(&l_detection, 0, sizeof(l_detection));

  int l_result = BDS_SetParametersForLiveMode(l_handle, l_sampling);
  if (l_result != 0) {
    DO_LOG(1, "=== ERROR BDS_SetParametersForLiveMode ret = %d , sampling mode = %d \n", l_result,
           l_sampling);
  } else if (l_settings.m_captureMode == MODE_AUTO) {
    l_result = BDS_SetParametersForDetectionMode(l_handle, l_detectionMode, l_fingers);
    if (l_result != 0) {
      // BDS_SetProcessParameters is called inside the condition, and just when l_giveProcess is
      // true; its error then stays in l_result.
      DO_LOG(1, "=== ERROR BDS_SetParametersForDetectionMode ret = %d \n", l_result);
    } else if (l_giveProcess && (l_result = BDS_SetProcessParameters(l_handle, &l_process)) != 0) {
      DO_LOG(1, "=== ERROR BDS_SetProcessParameters ret = %d \n", l_result);
    } else {
      DO_LOG(1,
             "Before BDS_GetDetectedImage  /  detection mode = %d finger number = %d capture "
             "timeout = %d \n",
             l_detectionMode, l_fingers, l_timeout);
      // Refused when a stop or force came in during the setup. The detection is skipped with
      // l_result still 0, and the pending request decides the ending below.
      if (!m_session.apply(CaptureEvent::DetectionBegan)) {
        const CaptureState l_asked = m_session.state();
        DO_LOG(1,
               "BDS_GetDetectedImage process stopped before starting : Stop capture = %d  Force "
               "capture %d \n",
               l_asked.m_stopAsked, l_asked.m_forceAsked);
      } else {
        // Without finger filtering the first result is taken, whatever its count. With filtering,
        // the detection is repeated until the count matches or a request arrives: when 4 fingers
        // are expected, an image with 3 is freed and another try is made.
        for (;;) {
          int l_count = 0;
          l_result = BDS_GetDetectedImage(l_handle, l_timeout, m_frames.capturedImage(),
                                          &l_detection, &l_count);
          DO_LOG(1, "BDS_GetDetectedImage : detected fingers number = %d \n", l_count);
          if (!m_connection.fingerFiltering() || m_session.state().asked() ||
              l_count == l_fingers) {
            break;
          }
          m_session.markFingerFilteringRetried();
          // The next pass passes the same image slot to the SDK, so the rejected image's memory
          // has to be freed first.
          int l_free = BDS_FreeMemoryOfImage(m_frames.capturedImage());
          if (l_free != 0) {
            DO_LOG(1, "Error in  BDS_FreeMemoryOfImage : %d \n", l_free);
          }
          Sleep(10);
        }
        // Back to Waiting: from here on the session refuses a force request in Auto mode.
        m_session.apply(CaptureEvent::DetectionEnded);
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
    // Nothing but a force or stop request ends this wait; the capture timeout applies to the
    // direct image taken afterwards.
    while (!m_session.state().asked()) {
      Sleep(DO_POLL_MS);
    }
  }

  // The phase changes before the signal, so a thread that calls waitFrame after being woken gets
  // false at once.
  m_session.apply(CaptureEvent::ImageWaitEnded);
  m_frames.signalFrame();
  if (l_settings.m_ledMode == MODE_AUTO) {
    ledsOff();
  }
  const CaptureState l_asked = m_session.state();
  // Stop takes precedence: if a force is pending too, no direct image is taken. This path sends no
  // capture event.
  if (l_asked.m_stopAsked) {
    if (m_connection.state() == DEVICE_STATE_NONE) {
      DO_LOG(1,
             "Exit capture process after a Stop Capture request - The DRVK is no more plugged. \n");
    } else {
      int l_stop = m_connection.stopAcq();
      if (l_stop == 0) {
        DO_LOG(1, "Exit capture process after a Stop Capture request \n");
      } else {
        DO_LOG(1, "=== ERROR BDS_StopAcq ret_stop_acq = %d \n", l_stop);
      }
    }
    m_session.apply(CaptureEvent::StopDone);
  } else if (l_asked.m_forceAsked) {
    DO_LOG(1, "Exit Auto/Manual process for BDS_GetDirectImage capture process. \n");
    forceCaptureProcess(l_settings);
  } else if (m_connection.state() == DEVICE_STATE_NONE) {
    DO_LOG(1, "Exit capture process after a detection - The DRVK is no more plugged. \n");
  } else {
    endCapture(l_result, "Capture Complete with BDS_GetDetectedImage \n",
               "Capture Error with BDS_GetDetectedImage \n");
  }
  // The SDK reported the unplugging but the connection has not noticed it yet, so the handle is
  // closed here.
  if (l_result == RC_DEVICE_WAS_UNPLUGGED && m_connection.state() != DEVICE_STATE_NONE) {
    DO_LOG(1,
           "Exit capture process and 'Unplugged' not detected by m_device_listener .............. "
           "\n");
    BDS_CloseUnpluggedDevice(m_connection.handle());
  }
  // Must stay the last step: stopCaptureThread returns and a new capture may start as soon as the
  // phase is Idle.
  m_session.apply(CaptureEvent::Ended);
}

// Runs on the capture thread in the Ending phase. An image left by the detection is released
// first, because the direct image goes into the same slot.
void DeviceObject::forceCaptureProcess(const CaptureSettings& i_settings) {
  m_frames.releaseCaptured();
  const int l_handle = m_connection.handle();
  int l_sampling = directSamplingMode(i_settings.m_sampleFormatId);
  unsigned int l_timeout = i_settings.m_hasCaptureTimeout
                               ? static_cast<unsigned int>(i_settings.m_captureTimeout)
                               : 300000u;
  int l_result = BDS_SetParametersForDirectMode(l_handle, l_sampling);
  if (l_result != 0) {
    DO_LOG(1, "=== ERROR BDS_SetParametersForDirectMode ret = %d \n", l_result);
  } else {
    DO_LOG(1, "Before BDS_GetDirectImage \n");
    l_result = BDS_GetDirectImage(l_handle, l_timeout, m_frames.capturedImage());
    if (l_result == 0) {
      DO_LOG(1, "After BDS_GetDirectImage \n");
    } else {
      DO_LOG(1, "=== ERROR BDS_GetDirectImage ret = %d \n", l_result);
    }
  }
  // Clears the force request before the outcome is reported; the session accepts this in the
  // Ending phase alone.
  m_session.apply(CaptureEvent::ForceDone);
  // With the device gone, neither an image nor a capture event is delivered.
  if (m_connection.state() == DEVICE_STATE_NONE) {
    DO_LOG(1,
           "Exit capture process after a Force Capture request - The DRVK is no more plugged. \n");
  } else {
    endCapture(l_result, "Capture Complete with BDS_GetDirectImage \n",
               "Capture Error with BDS_GetDirectImage \n");
  }
}
