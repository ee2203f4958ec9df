// One capture at a time: where it stands (its phase and the requests the Device Manager made of
// it), the StartCapture request it serves and the settings taken from that request.
//
// Every change of phase or request goes through CaptureSession::transition, the capture's one
// state machine; the session applies it under its own lock, a leaf: nothing is taken or called
// under it.
#pragma once

#include "DeviceCommandRequest.h"

#include <atomic>
#include <memory>
#include <mutex>

enum class CapturePhase {
  Idle,       // no capture thread
  Waiting,    // the thread waits for an image (parameters, Manual wait, between detections)
  Detecting,  // the thread is inside its detection loop
  Ending      // the thread no longer waits for an image: outcome, forced direct image, end
};

enum class CaptureEvent {
  Reset,           // a new StartCapture clears what the last capture left asked
  Started,         // its thread is marked, before it runs
  DetectionBegan,  // refused while a force or a stop is asked
  DetectionEnded,
  ImageWaitEnded,  // the thread stops waiting for an image (also a start that failed)
  ForceAsked,      // taken in Manual mode, or in Auto mode while the detection runs
  StopAsked,       // taken while a capture thread runs
  ForceDone,       // the forced direct image was taken (or failed)
  StopDone,        // the stop was carried out
  Ended            // the thread's last act
};

struct CaptureState {
  CapturePhase m_phase = CapturePhase::Idle;
  // Asked by ForceCapture and StopCapture, cleared by the thread once done (or by the next
  // start): a request can outlive the thread that it was meant for.
  bool m_forceAsked = false;
  bool m_stopAsked = false;

  bool running() const { return m_phase != CapturePhase::Idle; }
  // Live frames are kept and GetFrame answered only then.
  bool waitsForImage() const {
    return m_phase == CapturePhase::Waiting || m_phase == CapturePhase::Detecting;
  }
  bool detecting() const { return m_phase == CapturePhase::Detecting; }
  bool asked() const { return m_forceAsked || m_stopAsked; }
};

// What a capture takes from its StartCapture request.
struct CaptureSettings {
  int m_position = 0;
  int m_missingCount = 0;
  int m_videoFormatId = 0;
  int m_sampleFormatId = 0;
  bool m_hasCaptureTimeout = false;
  int m_captureTimeout = 0;
  int m_captureMode = 0;  // MODE_AUTO or MODE_MANUAL once a capture started
  int m_ledMode = 0;
};

// Everything a thread needs to decide on a capture, read at once.
struct CaptureView {
  CaptureState m_state;
  CaptureSettings m_settings;
  bool m_hasRequest = false;
};

class CaptureSession {
 public:
  CaptureSession() = default;
  CaptureSession(const CaptureSession&) = delete;
  CaptureSession& operator=(const CaptureSession&) = delete;

  // The state machine: applies i_event to io_state when it is taken in that state and says
  // whether it was; i_manual tells the capture's mode.
  static bool transition(CaptureState& io_state, CaptureEvent i_event, bool i_manual);

  // transition on the session's own state.
  bool apply(CaptureEvent i_event);
  CaptureState state() const;
  CaptureView view() const;
  CaptureSettings settings() const;

  // Takes the request of a capture that starts (the previous one goes) and its settings;
  // a capture mode or LED mode not given counts as Auto.
  CaptureSettings adopt(std::unique_ptr<DeviceCommandRequestStartCapture> i_request);
  // The scanner went away: no sample of the last capture any more.
  void dropRequest();
  bool hasRequest() const;

  // A detection was repeated because of finger filtering; never cleared.
  void markFingerFilteringRetried() { m_fingerFilteringRetried = true; }
  bool isFingerFilteringRetried() const { return m_fingerFilteringRetried; }

 private:
  mutable std::mutex m_mutex;  // everything below but the retried flag
  CaptureState m_state;
  CaptureSettings m_settings;
  std::unique_ptr<DeviceCommandRequestStartCapture> m_request;
  std::atomic<bool> m_fingerFilteringRetried{false};
};
