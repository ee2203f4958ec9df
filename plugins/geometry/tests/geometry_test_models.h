// Models shared by the GeometryLib tests.
#pragma once

#include <cstring>
#include <vector>

#include "GeometryLib.h"

namespace geometry_test {

inline GeometryModel Model(const double (&i_H)[9], double i_k1, double i_k2, int i_ox, int i_oy,
                           unsigned i_rw, unsigned i_rh) {
  GeometryModel l_m;
  std::memcpy(l_m.H, i_H, sizeof l_m.H);
  l_m.k1 = i_k1;
  l_m.k2 = i_k2;
  l_m.offsetX = i_ox;
  l_m.offsetY = i_oy;
  l_m.rawWidth = i_rw;
  l_m.rawHeight = i_rh;
  return l_m;
}

// Like the scanner's: transposed, mirrored, stretched, a mild perspective and barrel term.
inline GeometryModel ScannerLike() {
  const double l_H[9] = {0.002, 1.30, 40.0, -1.85, 0.003, 2900.0, 1e-7, -2e-7, 1.0};
  return Model(l_H, 2e-3, -1e-7, 3, -2, 2000, 3000);
}

struct ModelBytes {
  unsigned char m_bytes[GEOMETRY_MODEL_SIZE];
  BDS_Buffer m_buffer;
  explicit ModelBytes(const GeometryModel& i_m) {
    GeometryLib_PackModel(&i_m, m_bytes);
    m_buffer.m_size = GEOMETRY_MODEL_SIZE;
    m_buffer.m_data = m_bytes;
  }
};

}  // namespace geometry_test
