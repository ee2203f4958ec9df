// Renders what the sensor sees: the scene is laid out in output coordinates (the corrected
// image), and each raw pixel shows the output point that the geometry model maps onto it, so a
// corrected frame shows the fingers where the scene put them.
#pragma once

#include <stdint.h>

#include <vector>

#include "DravikEmulator.h"
#include "GeometryLib.h"

namespace dravik_emulator {

// Grey value of the scene at output point (u, v) on a glass of grey i_white.
unsigned char SceneValue(const SceneStep& i_step, double i_u, double i_v, unsigned char i_white);

class FrameRenderer {
 public:
  explicit FrameRenderer(const GeometryModel& i_model);
  // The inverse of the model: the output point that raw point (x, y) of the model's frame shows.
  void rawToOutput(double i_x, double i_y, double* o_u, double* o_v) const;
  // Pixels of the raw rectangle i_rect (x, y, width, height of the model's frame), row by row.
  std::vector<unsigned char> render(const SceneStep& i_step, const uint16_t i_rect[4],
                                    unsigned char i_white) const;

 private:
  double m_inverse[9];  // inverse of the folded homography
  double m_cx;
  double m_cy;
  double m_k1;
  double m_k2;
};

}  // namespace dravik_emulator
