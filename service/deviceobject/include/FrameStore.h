// What the scanner hands the device object: the latest live frame with the presence-detection
// results that came with it (the live callback's copies, for GetFrame and the feedback), the
// event that tells a waiting GetFrame of a new frame, and the captured image of the last
// capture.
#pragma once

#include "BDS_Halcore.h"
#include "tessel_hold.h"

#include <atomic>
#include <cstddef>

// Bytes of the live-frame buffer: the largest frame that is kept.
constexpr size_t DEVICE_FRAME_BUFFER_SIZE = 2560000;

class FrameStore {
 public:
  FrameStore();
  ~FrameStore();
  FrameStore(const FrameStore&) = delete;
  FrameStore& operator=(const FrameStore&) = delete;

  // "DeviceObjectMutexVideo": the latest frame, its pixels and the detection results. Taken
  // by the live callback for each frame and by the readers of the frame, who may take the
  // subscription's mutex under it (never the other way round).
  tessel::Mutex& videoMutex() TESSEL_RETURN_CAPABILITY(m_videoMutex) { return m_videoMutex; }

  // The live callback's side. A frame whose pixels the buffer cannot hold is the caller's to
  // refuse; keepFrame copies any other frame that has pixels (or none at all).
  void keepFrame(const BDS_Image& i_image) TESSEL_REQUIRES(m_videoMutex);
  void keepDetection(const BDS_PresenceDetectionResult& i_result) TESSEL_REQUIRES(m_videoMutex);
  // A new frame, or the end of a capture: a GetFrame that waits wakes up.
  void signalFrame();

  // A capture starts: no frame of it yet, and the end of the last one (which set the event)
  // does not count as a frame of this one.
  void forgetFrame() TESSEL_EXCLUDES(m_videoMutex);
  void forgetDetections() TESSEL_EXCLUDES(m_videoMutex);
  // Waits at most i_milliseconds for a frame; true (and the event reset) when one came.
  bool waitFrame(uint32_t i_milliseconds);

  // A frame with pixels and both sides non-zero, of this capture.
  bool hasFrame() const TESSEL_REQUIRES(m_videoMutex);
  const BDS_Image& frame() const TESSEL_REQUIRES(m_videoMutex) { return m_frame; }
  const BDS_PresenceDetectionResult& detection() const TESSEL_REQUIRES(m_videoMutex) {
    return m_currentDetection;
  }

  // The captured image: Halcore's getters write it on the capture thread; it is read once that
  // thread has ended (the sample is asked for after the capture-complete event).
  BDS_Image* capturedImage() { return &m_capturedImage; }
  const BDS_Image& captured() const { return m_capturedImage; }
  // Frees the pixels and forgets the capture.
  void releaseCaptured();
  void markCaptured() { m_imageCaptured = true; }
  bool isCaptured() const { return m_imageCaptured; }

 private:
  tessel::Mutex m_videoMutex{"DeviceObjectMutexVideo"};
  // Pixels of the latest frame; null when it could not be allocated (no frame is then kept).
  unsigned char* m_frameBuffer;
  BDS_Image m_frame TESSEL_GUARDED_BY(m_videoMutex);  // its m_imageData points into the buffer
  BDS_PresenceDetectionResult m_previousDetection TESSEL_GUARDED_BY(m_videoMutex);
  BDS_PresenceDetectionResult m_currentDetection TESSEL_GUARDED_BY(m_videoMutex);
  // "DeviceObjectEvent", manual reset.
  tessel::Handle m_frameEvent;
  BDS_Image m_capturedImage;
  std::atomic<bool> m_imageCaptured{false};
};
