// Start, force and stop of a capture, and the GetFrame wait.
#include <atomic>

#include "BDS_OSThread.h"
#include "DeviceObject.h"
#include "DeviceObjectLog.h"
#include "DevicePositions.h"

namespace {
// How long waitFrame waits for one frame, 500 ms unless setFrameWaitMs changes it; atomic, so it
// can be changed while another thread reads it.
std::atomic<uint32_t> g_u_frameWaitMs{500};
}  // namespace

std::atomic<int> g_i_frameCounter{0};

void DeviceObject::setFrameWaitMs(uint32_t i_milliseconds) { g_u_frameWaitMs = i_milliseconds; }

// A LED that fails is logged and the remaining ones are still switched off.
void DeviceObject::ledsOff() {
  for (unsigned int l_led = 0; l_led < DO_LED_COUNT; ++l_led) {
    if (BDS_SetLedState(m_connection.handle(), l_led, 0) != 0) {
      DO_LOG(1, "=== ERROR BDS_SetLedState(LED_OFF), LED index : %d  \n", static_cast<int>(l_led));
    }
  }
}

// Checks the device, the calibration, the timeout and the running capture before it changes
// anything, then clears the last capture's leftovers, starts the acquisition and hands over to
// captureProcess on a new thread. Done means that the capture has started; its outcome comes later
// as a device event.
DeviceResult DeviceObject::startCapture(
    std::unique_ptr<DeviceCommandRequestStartCapture> i_request) {
  DO_LOG(1, "Entering process Start Capture \n");
  if (!m_connection.isInitialised()) {
    DO_LOG(1, "=== ERROR Start Capture while the device state is NOK,  state = %d \n",
           m_connection.state());
    return DeviceResult::NotInitialised;
  }
  if (m_calibrationThread != 0) {
    DO_LOG(1, "=== ERROR Calibration in progress \n");
    return DeviceResult::Calibrating;
  }
  // forceCaptureProcess casts the timeout to unsigned int, where -1 would become 4294967295, so
  // negative values are stopped here.
  if (i_request->getHasCaptureTimeout() && i_request->getCaptureTimeout() < 0) {
    DO_LOG(1, "=== ERROR Start Capture with invalid capture time out : %d \n",
           i_request->getCaptureTimeout());
    return DeviceResult::Refused;
  }
  const CaptureView l_last = m_session.view();
  if (l_last.m_state.running()) {
    DO_LOG(1,
           "=== ERROR Capture process is already running or in stopping state. Capture state : %d "
           "Capture mode : %d GetDetectedImage : %d , GetDirectImage : %d, Stop request : %d \n",
           l_last.m_state.waitsForImage(), l_last.m_settings.m_captureMode,
           l_last.m_state.detecting(), l_last.m_state.m_forceAsked, l_last.m_state.m_stopAsked);
    return DeviceResult::CaptureRunning;
  }
  g_i_frameCounter = 0;
  m_frames.forgetFrame();
  m_frames.releaseCaptured();
  // Clears requests left from the last capture. A stop that came after captureProcess had looked
  // at the requests can outlast that capture, and would keep the next detection from beginning.
  // Reset is refused once a capture runs, so it has to precede Started.
  m_session.apply(CaptureEvent::Reset);
  int l_result = m_connection.startAcq();
  if (l_result != 0) {
    DO_LOG(1, "=== ERROR BDS_StartAcq  return = %d sdk handle = %d \n", l_result,
           m_connection.handle());
    return DeviceResult::CaptureRunning;
  }
  // Adopted before Started and before the thread: captureProcess reads these settings from the
  // session, and apply() takes the capture mode from them to judge a force request.
  const CaptureSettings l_settings = m_session.adopt(std::move(i_request));

  if (l_settings.m_ledMode == MODE_AUTO) {
    ledsOff();
    CapturePositionInfo l_info = capturePositionInfo(l_settings.m_position);
    // An unknown position or a LED that cannot be lit is logged, but does not prevent the capture.
    if (l_info.m_led < 0) {
      DO_LOG(1, "=== ERROR Biometric position is unknown \n");
    } else {
      l_result = BDS_SetLedState(m_connection.handle(), static_cast<unsigned int>(l_info.m_led),
                                 DO_LED_GREEN);
      if (l_result != 0) {
        DO_LOG(1, "=== ERROR BDS_SetLedState  return = %d position = %d \n", l_result,
               l_settings.m_position);
      }
    }
  }
  DO_LOG(1,
         "Start capture, video format Id = %d , sample format Id = %d Capture mode = %d, LEDs mode "
         "= %d \n",
         l_settings.m_videoFormatId, l_settings.m_sampleFormatId, l_settings.m_captureMode,
         l_settings.m_ledMode);
  m_frames.forgetDetections();
  // The phase must be Waiting before the thread runs, or its DetectionBegan would be refused.
  m_session.apply(CaptureEvent::Started);
  int l_error = BDS_OS_CreateThread(captureProcess_win, 0, this, nullptr);
  if (l_error != 0) {
    // Without its thread the capture cannot end: undo the start.
    DO_LOG(1, "=== ERROR the capture thread could not start, error = %d \n", l_error);
    // Started left the phase at Waiting and Ended is accepted from Ending alone, so this step
    // comes between them.
    m_session.apply(CaptureEvent::ImageWaitEnded);
    stopAcquisition();
    m_session.apply(CaptureEvent::Ended);
    return DeviceResult::CaptureRunning;
  }
  return DeviceResult::Done;
}

// Leaves a request in the session and returns without waiting for the image; the capture thread
// takes the direct image in forceCaptureProcess.
DeviceResult DeviceObject::forceCapture() {
  DO_LOG(1, "Entering process Force Capture \n");
  if (!m_connection.isInitialised()) {
    DO_LOG(1, "=== ERROR Force Capture while the device state is NOK,  state = %d \n",
           m_connection.state());
    return DeviceResult::NotInitialised;
  }
  if (m_calibrationThread != 0) {
    DO_LOG(1, "=== ERROR Calibration in progress \n");
    return DeviceResult::Calibrating;
  }
  if (!m_session.state().running()) {
    return DeviceResult::NoCapture;
  }
  // A request the session refuses, such as one in Auto mode after the detection has ended, is
  // logged and still answered with Done.
  if (!m_session.apply(CaptureEvent::ForceAsked)) {
    DO_LOG(1, "Force capture : already captured with GetDetectedImage \n");
  }
  return DeviceResult::Done;
}

// Asks the capture to stop and returns once the phase is Idle again. It must not be called on the
// capture thread, which sets that phase as its last step and would wait for itself.
void DeviceObject::stopCaptureThread() {
  const CaptureView l_view = m_session.view();
  if (!l_view.m_state.running()) {
    return;
  }
  DO_LOG(1,
         "Stopping capture process; Capture state : %d  -  Capture mode : %d  -  GetDetectedImage "
         "is running : %d  -  GetDirectImage is running : %d \n",
         l_view.m_state.waitsForImage(), l_view.m_settings.m_captureMode,
         l_view.m_state.detecting(), l_view.m_state.m_forceAsked);
  // If the capture ended after the view was taken, this request is refused and the loop below ends
  // at once.
  m_session.apply(CaptureEvent::StopAsked);
  // Wakes a thread in waitFrame, since no further frame may come for it.
  m_frames.signalFrame();
  while (m_session.state().running()) {
    Sleep(DO_POLL_MS);
  }
}

// Success is judged by the acquisition, not by whether there was a capture to stop: with none
// running and the acquisition stopped, the result is true.
bool DeviceObject::stopCapture() {
  DO_LOG(1, "Entering process Stop Capture \n");
  stopCaptureThread();
  if (m_connection.acquisitionStarted()) {
    DO_LOG(1, "=== ERROR Acquisition is still running after 'Stop capture' request is processed. ");
    return false;
  }
  return true;
}

// Returns false at once when no image is awaited or a stop or force is pending; otherwise waits
// for a frame up to the limit in g_u_frameWaitMs.
bool DeviceObject::waitFrame() {
  const CaptureState l_state = m_session.state();
  if (!l_state.waitsForImage() || l_state.asked()) {
    return false;
  }
  DO_LOG(1, "=== Waiting Frame \n");
  if (m_frames.waitFrame(g_u_frameWaitMs)) {
    DO_LOG(1, "=== Frame Received \n");
    return true;
  }
  DO_LOG(1, "=== TimeOut on Waiting Frame \n");
  return false;
}
