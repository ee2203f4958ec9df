#include "DefaultModel.h"

#include "CalibrationParameters.h"

#include <string.h>

namespace dravik_emulator {

namespace {

void putU16(std::vector<unsigned char>& io_bytes, size_t i_offset, uint16_t i_value) {
  io_bytes[i_offset] = (unsigned char)(i_value & 0xFF);
  io_bytes[i_offset + 1] = (unsigned char)(i_value >> 8);
}

void setRect(uint16_t o_rect[4], uint16_t i_x, uint16_t i_y, uint16_t i_w, uint16_t i_h) {
  o_rect[0] = i_x;
  o_rect[1] = i_y;
  o_rect[2] = i_w;
  o_rect[3] = i_h;
}

}  // namespace

GeometryModel DefaultModel() {
  GeometryModel l_model;
  memset(&l_model, 0, sizeof(l_model));
  // Output (u, v) -> raw: x = 1975 - 1.3 v, y = 2980 - 1.85 u. The optics transpose and
  // mirror the picture (an orientation-reversing map, which the manufacturing target
  // detection relies on) and stretch it by 1.3 and 1.85.
  const double l_h[9] = {0.0, -1.3, 1975.0, -1.85, 0.0, 2980.0, 0.0, 0.0, 1.0};
  memcpy(l_model.H, l_h, sizeof(l_h));
  l_model.k1 = 0.0;
  l_model.k2 = 0.0;
  l_model.rawWidth = EMULATOR_RAW_WIDTH;
  l_model.rawHeight = EMULATOR_RAW_HEIGHT;
  return l_model;
}

AcquisitionAreas DefaultAreas() {
  AcquisitionAreas l_areas;
  // Area 1: the whole slap. Area 2: the rolled-finger window in the middle. Area 3: the
  // signature band (lower half of the output, left part of the raw frame).
  setRect(l_areas.m_raw[0], 0, 0, EMULATOR_RAW_WIDTH, EMULATOR_RAW_HEIGHT);
  setRect(l_areas.m_output[0], 0, 0, 1600, 1500);
  setRect(l_areas.m_raw[1], 500, 750, 1000, 1500);
  setRect(l_areas.m_output[1], 400, 375, 800, 750);
  setRect(l_areas.m_raw[2], 0, 0, 1000, EMULATOR_RAW_HEIGHT);
  setRect(l_areas.m_output[2], 0, 750, 1600, 750);
  return l_areas;
}

std::vector<unsigned char> ManufacturingContainer(unsigned char i_sensorId, unsigned char i_layout,
                                                  uint16_t i_blockLength,
                                                  const AcquisitionAreas& i_areas) {
  std::vector<unsigned char> l_bytes(56, 0);
  l_bytes[0] = i_sensorId;
  l_bytes[1] = i_layout;
  putU16(l_bytes, 2, i_blockLength);
  for (int l_area = 0; l_area < 3; ++l_area) {
    for (int l_k = 0; l_k < 4; ++l_k) {
      putU16(l_bytes, (size_t)(4 + 16 * l_area + 2 * l_k), i_areas.m_raw[l_area][l_k]);
      putU16(l_bytes, (size_t)(12 + 16 * l_area + 2 * l_k), i_areas.m_output[l_area][l_k]);
    }
  }
  return l_bytes;
}

std::vector<unsigned char> CalibrationContainer(const GeometryModel& i_model) {
  std::vector<unsigned char> l_block(CALIBRATION_PARAMETERS_SIZE, 0);
  unsigned char l_payload[GEOMETRY_MODEL_SIZE];
  GeometryLib_PackModel(&i_model, l_payload);
  if (CalibrationParameters_Init(l_block.data()) != 0) return {};
  if (CalibrationParameters_WriteGeometry(l_block.data(), l_payload, GEOMETRY_MODEL_SIZE) != 0)
    return {};
  uint16_t l_gw = 0;
  uint16_t l_gh = 0;
  CalibrationParameters_GridSize((uint16_t)i_model.rawWidth, (uint16_t)i_model.rawHeight, &l_gw,
                                 &l_gh);
  std::vector<unsigned char> l_grid((size_t)l_gw * l_gh, EMULATOR_BLACK_LEVEL);
  if (CalibrationParameters_AppendBlackImage(l_block.data(), (uint16_t)i_model.rawWidth,
                                             (uint16_t)i_model.rawHeight, l_grid.data()) != 0)
    return {};
  return l_block;
}

void ContainerRawArea(const std::vector<unsigned char>& i_container3, int i_area,
                      uint16_t o_rect[4]) {
  setRect(o_rect, 0, 0, EMULATOR_RAW_WIDTH, EMULATOR_RAW_HEIGHT);
  if (i_area < 1 || i_area > 3 || i_container3.size() < 56) return;
  uint16_t l_rect[4];
  for (int l_k = 0; l_k < 4; ++l_k) {
    const size_t l_at = (size_t)(4 + 16 * (i_area - 1) + 2 * l_k);
    l_rect[l_k] = (uint16_t)(i_container3[l_at] | (i_container3[l_at + 1] << 8));
  }
  // A rectangle that does not lie inside the frame is not one the sensor can show.
  if (l_rect[2] == 0 || l_rect[3] == 0 || l_rect[0] + l_rect[2] > EMULATOR_RAW_WIDTH ||
      l_rect[1] + l_rect[3] > EMULATOR_RAW_HEIGHT)
    return;
  memcpy(o_rect, l_rect, sizeof(l_rect));
}

}  // namespace dravik_emulator
