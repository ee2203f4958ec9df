/*
 * Keeps the state and settings of the current capture behind one mutex, so that the threads which
 * start, force, stop and run a capture can share them. Every phase change goes through
 * transition(), which accepts an event or refuses it according to the current state. A capture
 * passes from Idle to Waiting, in Auto mode to Detecting and back, then to Ending and Idle again.
 * Readers get copies, which can be out of date as soon as the lock is released.
 */
#include "CaptureSession.h"

#include "XMLCodes.h"

// Returns false and leaves the state untouched when the event does not fit the current phase, so a
// caller can try an event and act on the answer.
bool CaptureSession::transition(CaptureState& io_state, CaptureEvent i_event, bool i_manual) {
  CaptureState& s = io_state;
  switch (i_event) {
    case CaptureEvent::Reset:
      if (s.running()) return false;
      s.m_forceAsked = false;
      s.m_stopAsked = false;
      return true;
    case CaptureEvent::Started:
      if (s.running()) return false;
      s.m_phase = CapturePhase::Waiting;
      return true;
    case CaptureEvent::DetectionBegan:
      // A stop or force that arrives before the detection begins keeps it from beginning at all;
      // captureProcess relies on this refusal to skip the detection call.
      if (s.m_phase != CapturePhase::Waiting || s.asked()) return false;
      s.m_phase = CapturePhase::Detecting;
      return true;
    case CaptureEvent::DetectionEnded:
      if (!s.detecting()) return false;
      s.m_phase = CapturePhase::Waiting;
      return true;
    case CaptureEvent::ImageWaitEnded:
      if (!s.waitsForImage()) return false;
      s.m_phase = CapturePhase::Ending;
      return true;
    case CaptureEvent::ForceAsked:
      // In Auto mode only the running detection can be cut short; before or after it there
      // is nothing to force.
      if (!s.running() || !(i_manual || s.detecting())) return false;
      s.m_forceAsked = true;
      return true;
    case CaptureEvent::StopAsked:
      if (!s.running()) return false;
      s.m_stopAsked = true;
      return true;
    case CaptureEvent::ForceDone:
      if (s.m_phase != CapturePhase::Ending) return false;
      s.m_forceAsked = false;
      return true;
    case CaptureEvent::StopDone:
      if (s.m_phase != CapturePhase::Ending) return false;
      s.m_stopAsked = false;
      return true;
    case CaptureEvent::Ended:
      // Idle is reached from Ending alone, so ImageWaitEnded has to come first, even when a start
      // is undone.
      if (s.m_phase != CapturePhase::Ending) return false;
      s.m_phase = CapturePhase::Idle;
      return true;
  }
  return false;
}

// The check and the change happen under one lock, so two threads cannot both act on the same old
// phase.
bool CaptureSession::apply(CaptureEvent i_event) {
  std::lock_guard<std::mutex> l_lock(m_mutex);
  return transition(m_state, i_event, m_settings.m_captureMode == MODE_MANUAL);
}

CaptureState CaptureSession::state() const {
  std::lock_guard<std::mutex> l_lock(m_mutex);
  return m_state;
}

// State and settings come from the same moment, which separate calls of state() and settings()
// would not guarantee.
CaptureView CaptureSession::view() const {
  std::lock_guard<std::mutex> l_lock(m_mutex);
  return {m_state, m_settings, m_request != nullptr};
}

CaptureSettings CaptureSession::settings() const {
  std::lock_guard<std::mutex> l_lock(m_mutex);
  return m_settings;
}

// Takes ownership of the request, which must not be null, and turns a capture or LED mode that was
// not given into Auto. The local copy is returned, so the caller needs no second lock.
CaptureSettings CaptureSession::adopt(std::unique_ptr<DeviceCommandRequestStartCapture> i_request) {
  const DeviceCommandRequestStartCapture& r = *i_request;
  CaptureSettings l_settings;
  l_settings.m_position = r.getBiometricPosition();
  l_settings.m_missingCount = static_cast<int>(r.getMissingBiometrics().size());
  l_settings.m_videoFormatId = r.getVideoFormatId();
  l_settings.m_sampleFormatId = r.getSampleFormatId();
  l_settings.m_hasCaptureTimeout = r.getHasCaptureTimeout();
  l_settings.m_captureTimeout = r.getCaptureTimeout();
  l_settings.m_captureMode = r.getCaptureMode() == MODE_NOT_GIVEN ? MODE_AUTO : r.getCaptureMode();
  l_settings.m_ledMode = r.getLedMode() == MODE_NOT_GIVEN ? MODE_AUTO : r.getLedMode();
  // Declared outside the locked block so that the previous request is destroyed after the mutex is
  // released.
  std::unique_ptr<DeviceCommandRequestStartCapture> l_previous;
  {
    std::lock_guard<std::mutex> l_lock(m_mutex);
    m_settings = l_settings;
    l_previous = std::move(m_request);
    m_request = std::move(i_request);
  }
  return l_settings;
}

void CaptureSession::dropRequest() {
  // Declared before the lock: locals are destroyed in reverse order, so the mutex is free again
  // when the request is deleted.
  std::unique_ptr<DeviceCommandRequestStartCapture> l_previous;
  std::lock_guard<std::mutex> l_lock(m_mutex);
  l_previous = std::move(m_request);
}

bool CaptureSession::hasRequest() const {
  std::lock_guard<std::mutex> l_lock(m_mutex);
  return m_request != nullptr;
}
