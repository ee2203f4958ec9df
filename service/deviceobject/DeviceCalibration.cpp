// CalibrateDevice: Halcore's exploitation calibration on a thread of its own, answered through
// device event 5.
#include "BDS_OSThread.h"
#include "DeviceObject.h"
#include "DeviceObjectLog.h"

// Refusals are answered here at once; an accepted request is answered by calibrationProcess when
// it finishes. Either way the request gets one answer.
void DeviceObject::calibrateDevice(const DeviceCommandRequestCalibrateDevice* i_request) {
  if (!m_connection.isInitialised()) {
    DO_LOG(1, "=== ERROR Calibrate the device while the device state is NOK,  state = %d \n",
           m_connection.state());
    m_events.sendAnswer(i_request->getRequestId(), RETURN_VALUE_FAILURE,
                        FAILURE_REASON_UNABLE_TO_PERFORM_REQUEST);
    return;
  }
  if (m_calibrationThread != 0) {
    DO_LOG(1, "=== ERROR Calibration is already in progress ! \n");
    m_events.sendAnswer(i_request->getRequestId(), RETURN_VALUE_FAILURE,
                        FAILURE_REASON_CALIBRATION_IN_PROGRESS);
    return;
  }
  const CaptureView l_capture = m_session.view();
  if (l_capture.m_state.waitsForImage()) {
    DO_LOG(1,
           "=== ERROR Capture is running, capture state = %d, capture mode = %d GetDetectedImage "
           ": %d \n",
           l_capture.m_state.waitsForImage(), l_capture.m_settings.m_captureMode,
           l_capture.m_state.detecting());
    m_events.sendAnswer(i_request->getRequestId(), RETURN_VALUE_FAILURE,
                        FAILURE_REASON_CAPTURE_ALREADY_IN_PROGRESS);
    return;
  }
  // The id and the flag are set before the thread exists. The thread reads the id for its answer
  // and clears the flag at its end; setting the flag afterwards could overwrite that clearing and
  // block later calibrations and captures.
  m_calibrationRequestId = i_request->getRequestId();
  m_calibrationThread = 1;
  int l_error = BDS_OS_CreateThread(calibrationProcess_win, 0, this, nullptr);
  if (l_error != 0) {
    DO_LOG(1, "=== ERROR the calibration thread could not start, error = %d \n", l_error);
    // No thread will clear the flag in this case, and while it is set calibrateDevice,
    // startCapture and forceCapture all refuse.
    m_calibrationThread = 0;
    m_events.sendAnswer(i_request->getRequestId(), RETURN_VALUE_FAILURE,
                        FAILURE_REASON_UNABLE_TO_PERFORM_REQUEST);
  }
}

// Thread entry: i_object is the DeviceObject given to BDS_OS_CreateThread, which must outlive the
// thread.
void* DeviceObject::calibrationProcess_win(void* i_object) {
  static_cast<DeviceObject*>(i_object)->calibrationProcess();
  return nullptr;
}

void DeviceObject::calibrationProcess() {
  int l_result = 0;
  // Remembers whether the acquisition was started here, so that one already running is left
  // running afterwards.
  bool l_startedHere = false;
  if (!m_connection.acquisitionStarted()) {
    l_result = m_connection.startAcq();
    if (l_result == 0) {
      l_startedHere = true;
    } else {
      DO_LOG(1, "=== ERROR BDS_StartAcq ret = %d \n", l_result);
    }
  }
  if (l_result == 0) {
    DO_LOG(1, "Starting calibration of the device \n");
    l_result = BDS_CalibrateDeviceForExploitation(m_connection.handle());
    if (l_result == 0) {
      DO_LOG(1, "Calibration done. \n");
    } else {
      DO_LOG(1, "=== ERROR BDS_CalibrateDeviceForExploitation ret = %d \n", l_result);
    }
  }
  if (l_startedHere) {
    int l_stop = m_connection.stopAcq();
    if (l_stop != 0) {
      DO_LOG(1, "=== ERROR BDS_StopAcq ret = %d \n", l_stop);
      // The first error is kept. A calibration that succeeded is still answered as a failure if
      // the acquisition started for it cannot be stopped.
      if (l_result == 0) {
        l_result = l_stop;
      }
    }
  }
  if (l_result == 0) {
    m_events.sendAnswer(m_calibrationRequestId, RETURN_VALUE_SUCCESS, FAILURE_REASON_SUCCESS);
  } else {
    m_events.sendAnswer(m_calibrationRequestId, RETURN_VALUE_FAILURE,
                        FAILURE_REASON_UNABLE_TO_PERFORM_REQUEST);
  }
  DO_LOG(1, "Exit calibrationProcess \n");
  // Cleared last, so other calibrations and captures stay refused until the acquisition has been
  // dealt with and the answer sent.
  m_calibrationThread = 0;
}
