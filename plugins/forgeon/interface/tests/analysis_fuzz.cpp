// Slots 1 and 3 on any model a calibration block may carry (the block itself well formed) and
// any small image; the measurement also runs with marking, which draws into the image.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "BDS_ImsEntryPoints.h"
#include "CalibrationParameters.h"
#include "GeometryLib.h"
#include "IQSCompliance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* i_data, size_t i_size) {
  // The input is a model followed by 12 bytes: two for the image sides and ten for the pixel
  // pattern. The first eight of those ten also serve as the rectangle.
  if (i_size < GEOMETRY_MODEL_SIZE + 12) return 0;
  std::vector<unsigned char> l_block(CALIBRATION_PARAMETERS_SIZE);
  CalibrationParameters_Init(l_block.data());
  CalibrationParameters_WriteGeometry(l_block.data(), i_data, GEOMETRY_MODEL_SIZE);
  const uint8_t* l_rest = i_data + GEOMETRY_MODEL_SIZE;
  // Sides run from 1 to 160 and are never zero; a byte of 200 gives 41.
  const uint32_t l_w = 1 + l_rest[0] % 160, l_h = 1 + l_rest[1] % 160;
  std::vector<unsigned char> l_pixels((size_t)l_w * l_h);
  for (size_t l_i = 0; l_i < l_pixels.size(); ++l_i) l_pixels[l_i] = l_rest[2 + l_i % 10];

  BDS_Buffer l_blockBuffer = {CALIBRATION_PARAMETERS_SIZE, l_block.data()};
  BDS_Image l_image{};
  l_image.m_width = l_w;
  l_image.m_height = l_h;
  l_image.m_imageData = l_pixels.data();
  BDS_Buffer l_result = {0, nullptr};
  // The slot runs before the marking call, which changes the pixels.
  BDS_IMS_AnalyseImageForManufacturing(1, &l_image, &l_blockBuffer, 0, &l_result);

  BDS_Buffer l_model = {GEOMETRY_MODEL_SIZE, const_cast<unsigned char*>(i_data)};
  unsigned char l_out[IQS_ANALYSIS_RESULT_SIZE];
  BDS_Buffer l_outBuffer = {0, l_out};
  // Called directly, because the slot passes 0 for marking and so would not reach the drawing
  // code.
  IQS_MeasureTarget(l_pixels.data(), l_w, l_h, &l_model, &l_outBuffer, 1);

  const uint32_t l_raw[2] = {l_w, l_h};
  uint16_t l_rect[4];
  // Copied bytewise, as the input need not be aligned for 16-bit reads.
  memcpy(l_rect, l_rest + 2, sizeof(l_rect));
  // Values are brought down to 0 to 511, so rectangles can lie within or beyond the small image.
  for (uint16_t& l_v : l_rect) l_v %= 512;
  int16_t l_roi[4];
  BDS_IMS_GetROIFromCalibrationParameters(&l_blockBuffer, l_raw, l_rect, l_roi);
  return 0;
}
