// Test double of Forgeon: scripted slot results and a record of what each slot was given.
#pragma once

#include <atomic>
#include <stdint.h>
#include <vector>

struct FakeForgeonControl {
  int m_calibrationResult = 0;
  int m_roiResult = 0;
  int m_roiFailsAtCall = 0;  // 1-based call of slot 1 that answers m_roiResult; 0 every call
  int m_analysisResult = 0;
  int m_uniformityResult = 0;
  // Calls per slot.
  std::atomic<int> m_calls[5] = {};
  // What the slots saw.
  uint32_t m_imageWidth = 0, m_imageHeight = 0;
  int m_outWidth = 0, m_outHeight = 0;
  int m_analysisType = 0, m_value = 0;
  unsigned char m_blockFirstByte = 0;  // of the block handed to slots 1, 3 and 4
  const unsigned char* m_uniformityBlock = nullptr;
  std::vector<uint32_t> m_rawSizes;    // width, height per slot-1 call
  std::vector<uint16_t> m_rectangles;  // four values per slot-1 call

  void reset() {
    m_calibrationResult = m_roiResult = m_roiFailsAtCall = m_analysisResult = m_uniformityResult =
        0;
    for (std::atomic<int>& l_count : m_calls) l_count = 0;
    m_imageWidth = m_imageHeight = 0;
    m_outWidth = m_outHeight = m_analysisType = m_value = 0;
    m_blockFirstByte = 0;
    m_uniformityBlock = nullptr;
    m_rawSizes.clear();
    m_rectangles.clear();
  }
};

// Slot 0 writes this byte first in the block; slot 4 this one at byte 1.
#define FAKE_FORGEON_BLOCK_MARK 0xB7
#define FAKE_FORGEON_BLACK_MARK 0x2B

extern "C" __attribute__((visibility("default"))) FakeForgeonControl* fakeForgeonControl(void);
