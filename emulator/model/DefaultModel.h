// The emulated scanner's optics and the manufacturing data it carries: the geometry model (the
// sensor mirrors and transposes the image and stretches it, about 1.3 raw pixels per output
// pixel along the output rows and 1.85 along the output columns), the three acquisition areas,
// container 3 and the calibration block of container 5 written with the project's own writer.
#pragma once

#include <stdint.h>

#include <vector>

#include "GeometryLib.h"

namespace dravik_emulator {

#define EMULATOR_RAW_WIDTH 2000
#define EMULATOR_RAW_HEIGHT 3000
#define EMULATOR_BLACK_LEVEL 8

GeometryModel DefaultModel();

// Raw and output rectangles (x, y, width, height) of acquisition areas 1 to 3.
struct AcquisitionAreas {
  uint16_t m_raw[3][4];
  uint16_t m_output[3][4];
};
AcquisitionAreas DefaultAreas();

// Container 3 (56 bytes): sensor identifier, layout, block length, the six rectangles.
std::vector<unsigned char> ManufacturingContainer(unsigned char i_sensorId, unsigned char i_layout,
                                                  uint16_t i_blockLength,
                                                  const AcquisitionAreas& i_areas);
// Container 5: the 13500-byte block with record 1 (i_model) and record 2 (a flat black image of
// the raw frame's size at EMULATOR_BLACK_LEVEL). Empty when the writer refuses.
std::vector<unsigned char> CalibrationContainer(const GeometryModel& i_model);

// Area rectangles as container 3 holds them now; a zero-sized raw area falls back to the frame.
void ContainerRawArea(const std::vector<unsigned char>& i_container3, int i_area,
                      uint16_t o_rect[4]);

}  // namespace dravik_emulator
