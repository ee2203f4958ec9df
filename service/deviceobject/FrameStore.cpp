/*
 * Copies each live frame into one buffer allocated at construction, so a reader under the video
 * mutex sees pixels that no longer depend on the caller's image. The keep methods expect that
 * mutex held, while the forget methods take it themselves. The captured image stays outside the
 * mutex and owns separate pixels, released through Halcore.
 */
#include "FrameStore.h"

#include "DeviceObjectLog.h"

#include <cstdlib>
#include <cstring>

FrameStore::FrameStore()
    : m_frameBuffer(static_cast<unsigned char*>(malloc(DEVICE_FRAME_BUFFER_SIZE))),
      m_frameEvent(tessel::makeEvent(false, true, "DeviceObjectEvent")) {
  memset(&m_frame, 0, sizeof(m_frame));
  memset(&m_previousDetection, 0, sizeof(m_previousDetection));
  memset(&m_currentDetection, 0, sizeof(m_currentDetection));
  memset(&m_capturedImage, 0, sizeof(m_capturedImage));
  if (m_frameBuffer == nullptr) {
    // Captures and samples still work; live frames are not kept, so GetFrame has none.
    DO_LOG(0, "=== ERROR the live frame buffer could not be allocated \n");
  }
}

FrameStore::~FrameStore() {
  releaseCaptured();
  free(m_frameBuffer);
}

void FrameStore::keepFrame(const BDS_Image& i_image) {
  // One byte per pixel: 1600 x 1600 gives 2560000, exactly the buffer's size.
  const size_t l_size = static_cast<size_t>(i_image.m_width) * i_image.m_height;
  if (m_frameBuffer == nullptr || (i_image.m_imageData == nullptr && l_size != 0)) {
    return;
  }
  m_frame = i_image;
  if (l_size != 0) {
    memcpy(m_frameBuffer, i_image.m_imageData, l_size);
  }
  // The structure copy brought the caller's pointer along; it must point to our own copy instead.
  m_frame.m_imageData = m_frameBuffer;
}

void FrameStore::keepDetection(const BDS_PresenceDetectionResult& i_result) {
  m_previousDetection = m_currentDetection;
  memcpy(&m_currentDetection, &i_result, sizeof(m_currentDetection));
}

void FrameStore::signalFrame() { SetEvent(m_frameEvent.get()); }

void FrameStore::forgetFrame() {
  tessel::Hold l_hold(m_videoMutex);
  // Nulls only the pointer in the frame, which makes hasFrame false; the buffer stays allocated
  // for the next frame.
  memset(&m_frame, 0, sizeof(m_frame));
  ResetEvent(m_frameEvent.get());
}

void FrameStore::forgetDetections() {
  tessel::Hold l_hold(m_videoMutex);
  memset(&m_currentDetection, 0, sizeof(m_currentDetection));
  memset(&m_previousDetection, 0, sizeof(m_previousDetection));
}

bool FrameStore::waitFrame(uint32_t i_milliseconds) {
  if (WaitForSingleObject(m_frameEvent.get(), i_milliseconds) != WAIT_OBJECT_0) {
    return false;
  }
  // The event stays set until reset, so without this the next wait would return at once.
  ResetEvent(m_frameEvent.get());
  return true;
}

bool FrameStore::hasFrame() const {
  return m_frame.m_imageData != nullptr && m_frame.m_width != 0 && m_frame.m_height != 0;
}

void FrameStore::releaseCaptured() {
  if (m_capturedImage.m_imageData != nullptr) {
    BDS_FreeMemoryOfImage(&m_capturedImage);
  }
  // Clears the freed pointer, so a second release frees nothing.
  memset(&m_capturedImage, 0, sizeof(m_capturedImage));
  m_imageCaptured = false;
}
