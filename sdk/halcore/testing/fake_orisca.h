// Test double of Orisca for Halcore's unit tests: counts its calls, normalises by filling the
// output, and reports "captured" at a chosen detection frame.
#pragma once

#include <atomic>
#include <initializer_list>

struct FakeOriscaControl {
  std::atomic<int> m_open27{0};
  std::atomic<int> m_close27{0};
  std::atomic<int> m_openMode{0};
  std::atomic<int> m_closeMode{0};
  std::atomic<int> m_normalize{0};
  std::atomic<int> m_detect{0};
  std::atomic<int> m_normalizeResult{0};
  std::atomic<int> m_detectResult{0};
  // Detection frames before the state becomes 0 (captured); 0 never captures.
  std::atomic<int> m_capturedAtFrame{0};
  std::atomic<unsigned char> m_normalizedGrey{0x77};
  // Presence detection: opens and closes counted; types outside 1 to 8 are refused.
  std::atomic<int> m_openModeResult{0};
  std::atomic<int> m_openDetection{0};
  std::atomic<int> m_closeDetection{0};
  std::atomic<int> m_closeDetectionResult{0};  // the image is not written unless 0
  std::atomic<int> m_fingersDetected{0};
  std::atomic<int> m_lastDetectionType{0};

  void reset() {
    for (std::atomic<int>* l_field :
         {&m_open27, &m_close27, &m_openMode, &m_closeMode, &m_normalize, &m_detect,
          &m_normalizeResult, &m_detectResult, &m_capturedAtFrame, &m_openModeResult,
          &m_openDetection, &m_closeDetection, &m_closeDetectionResult, &m_fingersDetected,
          &m_lastDetectionType})
      *l_field = 0;
    m_normalizedGrey = 0x77;
  }
};

extern "C" __attribute__((visibility("default"))) FakeOriscaControl* fakeOriscaControl(void);
