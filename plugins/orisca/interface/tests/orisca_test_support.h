// A calibration block and images for Orisca's session tests.
#pragma once

#include <vector>

#include "BDS_IcsEntryPoints.h"
#include "CalibrationParameters.h"
#include "GeometryLib.h"

namespace orisca_test {
// Raw frames of 64 x 48 sampled at every second pixel into 32 x 24 output images.
const uint16_t g_a_rawArea[4] = {0, 0, 64, 48};
const uint16_t g_a_outputArea[4] = {0, 0, 32, 24};

inline std::vector<unsigned char> calibrationBlock() {
  GeometryModel l_model = {};
  l_model.H[0] = 2.0;
  l_model.H[4] = 2.0;
  l_model.H[8] = 1.0;
  l_model.rawWidth = 64;
  l_model.rawHeight = 48;
  unsigned char l_packed[GEOMETRY_MODEL_SIZE];
  GeometryLib_PackModel(&l_model, l_packed);
  std::vector<unsigned char> l_block(CALIBRATION_PARAMETERS_SIZE, 0);
  CalibrationParameters_Init(l_block.data());
  CalibrationParameters_WriteGeometry(l_block.data(), l_packed, GEOMETRY_MODEL_SIZE);
  return l_block;
}

struct Picture {
  std::vector<unsigned char> m_pixels;
  BDS_Image m_image{};
  Picture(uint32_t i_width, uint32_t i_height, unsigned char i_grey, size_t i_capacity = 0)
      : m_pixels(i_capacity ? i_capacity : static_cast<size_t>(i_width) * i_height, i_grey) {
    m_image.m_width = i_width;
    m_image.m_height = i_height;
    m_image.m_imageData = m_pixels.data();
  }
};

// An open session, with its mode opened on the test block when asked.
struct Session {
  BDS_IcsSession m_record{};
  std::vector<unsigned char> m_block = calibrationBlock();
  BDS_Buffer m_buffer{static_cast<int>(m_block.size()), m_block.data()};
  int open(bool i_mode) {
    int l_result = BDS_ICS_Open27(&m_record);
    if (l_result == 0 && i_mode)
      l_result = BDS_ICS_OpenMode(&m_record, &m_buffer, g_a_rawArea, g_a_outputArea);
    return l_result;
  }
  ~Session() {
    if (m_record.m_data) BDS_ICS_Close27(&m_record);
  }
};
}  // namespace orisca_test
