/*
 * Computes test images pixel by pixel from a list of fingers in output coordinates. Both renderers
 * turn a pixel into an output point and pass it to slapValue, the raw one by inverting the affine
 * map, so both show the same fingers. That map, packed as a geometry model, also builds the
 * matching corrector. Noise depends only on pixel position and seed, so images are repeatable.
 */
#include "DtprRender.h"

#include <math.h>

namespace dtpr_test {

namespace {

uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

// 0 at the finger's centre, 1 on its outline.
double radius(const Finger& f, double u, double v) {
  // The sixth power along the length keeps the sides nearly straight: halfway from centre to tip,
  // dv is 0.5 and adds only about 0.016.
  const double du = fabs(u - f.m_cx) / (f.m_width / 2);
  const double dv = fabs(v - f.m_cy) / (f.m_height / 2);
  return du * du + dv * dv * dv * dv * dv * dv;
}

}  // namespace

std::vector<Finger> slapHand(int i_n, int i_width, int i_height, double i_shiftX) {
  std::vector<Finger> l_fingers;
  for (int i = 0; i < i_n; ++i) {
    // Offsets are symmetric about the middle: four fingers on a width of 1600 are centred at 200,
    // 600, 1000 and 1400.
    const double l_cx = i_width / 2.0 + (i - (i_n - 1) / 2.0) * 400 + i_shiftX;
    l_fingers.push_back({l_cx, i_height / 2.0, 170, 420});
  }
  return l_fingers;
}

std::vector<Finger> thumbs(int i_width, int i_height) {
  return {{i_width / 2.0 - 280, i_height / 2.0 + 60, 210, 360},
          {i_width / 2.0 + 280, i_height / 2.0 + 60, 210, 360}};
}

unsigned char slapValue(double i_u, double i_v, const std::vector<Finger>& i_fingers,
                        uint32_t i_seed, int i_noiseX, int i_noiseY) {
  for (const Finger& f : i_fingers) {
    const double r = radius(f, i_u, i_v);
    if (r > 1.0) continue;
    // Ridges 9 pixels apart; the finger presses hardest at its centre, so it is darker there.
    const double l_phase = (0.8 * i_u + 0.6 * i_v) * (2 * M_PI / 9.0);
    // The sum runs from 40 to 170 at the centre and from 110 to 240 at the outline. Capping it at
    // 215 keeps every finger pixel darker than the glass.
    const double l_value = 105 + 70 * r + 65 * sin(l_phase);
    return (unsigned char)lround(l_value < 40 ? 40 : l_value > 215 ? 215 : l_value);
  }
  // The noise follows the pixel indices, not the output point; the remainder of 11 gives 230 to
  // 240.
  return (unsigned char)(230 + hash((uint32_t)i_noiseX, (uint32_t)i_noiseY, i_seed) % 11);
}

std::vector<unsigned char> renderOutput(int i_width, int i_height, int i_factor,
                                        const std::vector<Finger>& i_fingers, uint32_t i_seed) {
  const int l_w = i_width / i_factor;
  const int l_h = i_height / i_factor;
  std::vector<unsigned char> l_image((size_t)l_w * l_h);
  for (int y = 0; y < l_h; ++y) {
    for (int x = 0; x < l_w; ++x) {
      // With factor 4, pixels 0 and 1 sample output points 3 and 7, the last of each block.
      const int u = i_factor * x + i_factor - 1;
      const int v = i_factor * y + i_factor - 1;
      l_image[(size_t)y * l_w + x] = slapValue(u, v, i_fingers, i_seed, x, y);
    }
  }
  return l_image;
}

std::vector<unsigned char> renderRaw(int i_rawWidth, int i_rawHeight, const Affine& m,
                                     const std::vector<Finger>& i_fingers, uint32_t i_seed) {
  // The map must be invertible, as a zero determinant would divide by zero below. For slapOptics
  // it is 1.3 * 1.85 = 2.405.
  const double l_det = m.a * m.e - m.b * m.d;
  std::vector<unsigned char> l_image((size_t)i_rawWidth * i_rawHeight);
  for (int y = 0; y < i_rawHeight; ++y) {
    for (int x = 0; x < i_rawWidth; ++x) {
      const double dx = x - m.c;
      const double dy = y - m.f;
      const double u = (m.e * dx - m.b * dy) / l_det;
      const double v = (-m.d * dx + m.a * dy) / l_det;
      l_image[(size_t)y * i_rawWidth + x] = slapValue(u, v, i_fingers, i_seed, x, y);
    }
  }
  return l_image;
}

Affine slapOptics(int i_rawWidth, int i_rawHeight, int i_width, int i_height) {
  // Raw x follows output rows, raw y runs against output columns.
  const double l_sx = 1.3;
  const double l_sy = 1.85;
  // Both offsets centre the output area in the raw frame. With raw width 2000 and output height
  // 1000, x starts at 350 and ends at 1650.
  const double l_x0 = (i_rawWidth - l_sx * i_height) / 2;
  const double l_y0 = (i_rawHeight + l_sy * i_width) / 2;
  return {0, l_sx, l_x0, -l_sy, 0, l_y0};
}

GeometryModel modelFromAffine(const Affine& m, int i_rawWidth, int i_rawHeight) {
  GeometryModel l_model = {};
  // The last row 0, 0, 1 makes the 3 x 3 matrix purely affine.
  const double l_h[9] = {m.a, m.b, m.c, m.d, m.e, m.f, 0, 0, 1};
  for (int i = 0; i < 9; ++i) l_model.H[i] = l_h[i];
  l_model.rawWidth = (uint32_t)i_rawWidth;
  l_model.rawHeight = (uint32_t)i_rawHeight;
  return l_model;
}

GeometryCorrector* buildCorrector(const Affine& i_map, int i_rawWidth, int i_rawHeight, int i_width,
                                  int i_height) {
  GeometryCorrector* l_corrector = nullptr;
  if (GeometryLib_Create(&l_corrector) != 0) return nullptr;
  const GeometryModel l_model = modelFromAffine(i_map, i_rawWidth, i_rawHeight);
  unsigned char l_bytes[GEOMETRY_MODEL_SIZE];
  GeometryLib_PackModel(&l_model, l_bytes);
  const BDS_Buffer l_buffer = {GEOMETRY_MODEL_SIZE, l_bytes};
  // Sizes must fit 16 bits, or these casts would cut them.
  const uint16_t l_raw[4] = {0, 0, (uint16_t)i_rawWidth, (uint16_t)i_rawHeight};
  const uint16_t l_out[4] = {0, 0, (uint16_t)i_width, (uint16_t)i_height};
  // A corrector whose maps fail is destroyed here; on success the caller owns it and must destroy
  // it.
  if (GeometryLib_BuildMaps(&l_corrector, &l_buffer, l_raw, l_out) != 0) {
    GeometryLib_Destroy(&l_corrector);
    return nullptr;
  }
  return l_corrector;
}

}  // namespace dtpr_test
