// Arbitrary bytes laid over a valid calibration block: the readers, and the corrector built from
// whatever model they accept, must stay inside their buffers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CalibrationParameters.h"
#include "Crc.h"
#include "GeometryLib.h"

namespace {

// Feeds altered calibration blocks through the readers, the region computation and the corrector.
// ValidBlock builds one good block in the order the writers need, and each run XORs the input over
// a copy of it. The model then comes from Unpack or, if that refuses, straight from the block, so
// the geometry code runs either way.
std::vector<unsigned char> ValidBlock() {
  std::vector<unsigned char> l_block(CALIBRATION_PARAMETERS_SIZE);
  // This H gives x = 1.3 v + 40 and y = 120 - 1.85 u, a quarter turn.
  GeometryModel l_model = {
      {0.0, 1.3, 40.0, -1.85, 0.0, 120.0, 0.0, 0.0, 1.0}, 1e-3, 0.0, 0, 0, 64, 128};
  unsigned char l_bytes[GEOMETRY_MODEL_SIZE];
  GeometryLib_PackModel(&l_model, l_bytes);
  CalibrationParameters_Init(l_block.data());
  CalibrationParameters_WriteGeometry(l_block.data(), l_bytes, GEOMETRY_MODEL_SIZE);
  std::vector<unsigned char> l_grid(2 * 8, 9);
  CalibrationParameters_AppendBlackImage(l_block.data(), 64, 128, l_grid.data());
  return l_block;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* i_data, size_t i_size) {
  static const std::vector<unsigned char> s_valid = ValidBlock();
  std::vector<unsigned char> l_block(s_valid);
  // A zero input byte leaves the block byte as it was, so short or sparse inputs stay close to a
  // valid block.
  for (size_t l_i = 0; l_i < i_size && l_i < l_block.size(); ++l_i) l_block[l_i] ^= i_data[l_i];
  // Half the time the check byte is made right again, so that changed models pass the readers.
  const unsigned l_end = l_block[4] | (l_block[5] << 8);
  // The lower bound keeps l_end - 4 from wrapping, and the upper one keeps the CRC inside the
  // block.
  if (i_size > 0 && (i_data[0] & 1) && l_end >= 4 && l_end <= CALIBRATION_PARAMETERS_SIZE) {
    unsigned char l_high = 0, l_low = 0;
    Crc16(l_block.data() + 4, l_end - 4, &l_high, &l_low);
    l_block[2] = l_high;
  }
  BDS_Buffer l_in = {CALIBRATION_PARAMETERS_SIZE, l_block.data()};
  BDS_Buffer l_payload = {0, nullptr};
  int l_w = 0, l_h = 0;
  unsigned l_len = 0;
  std::vector<unsigned char> l_grid(64);
  CalibrationParameters_ReadBlackImageRecord(l_block.data(), &l_w, &l_h, l_grid.data(),
                                             (unsigned)l_grid.size(), &l_len);
  CalibrationParameters_CheckGeometry(l_block.data(), CALIBRATION_CHECK_FROM_END_FIELD, nullptr);
  if (CalibrationParameters_Unpack(&l_in, &l_payload) != 0) {
    // The model bytes as they are still go through the point functions and the corrector.
    l_payload.m_data = (unsigned char*)malloc(GEOMETRY_MODEL_SIZE);
    // Offset 10 is where the payload of record 1 starts. The copy is on the heap because the free
    // at the end serves both paths.
    memcpy(l_payload.m_data, l_block.data() + 10, GEOMETRY_MODEL_SIZE);
    l_payload.m_size = GEOMETRY_MODEL_SIZE;
  }
  const uint32_t l_raw[2] = {64, 128};
  const uint16_t l_rect[4] = {0, 0, 24, 20};
  int16_t l_roi[4];
  GeometryLib_GetROI(&l_payload, l_raw, l_rect, l_roi);
  GeometryCorrector* l_c = nullptr;
  const uint16_t l_rawArea[4] = {0, 0, 64, 128}, l_outArea[4] = {0, 0, 24, 20};
  GeometryLib_Create(&l_c);
  if (GeometryLib_BuildMaps(&l_c, &l_payload, l_rawArea, l_outArea) == 0) {
    std::vector<unsigned char> l_rawPx(64 * 128, 200), l_outPx(24 * 20);
    BDS_Image l_rawImg = {}, l_outImg = {};
    l_rawImg.m_width = 64;
    l_rawImg.m_height = 128;
    l_rawImg.m_imageData = l_rawPx.data();
    // Factors 1, 2 and 4 each use their own maps; 3 takes the route through the temporary image
    // and the resize.
    for (unsigned l_factor : {1u, 2u, 3u, 4u}) {
      // Set again on each pass because CorrectImage replaces the size with that of its result.
      l_outImg.m_width = 24;
      l_outImg.m_height = 20;
      l_outImg.m_imageData = l_outPx.data();
      GeometryLib_CorrectImage(&l_c, &l_rawImg, l_factor, &l_outImg);
    }
  }
  // Also runs after a failed build, to free the maps it left.
  GeometryLib_Destroy(&l_c);
  free(l_payload.m_data);
  return 0;
}
