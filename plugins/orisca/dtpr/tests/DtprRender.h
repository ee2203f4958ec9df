// Synthetic slap frames for the presence-detection tests and benchmarks: a bright glass
// (230 to 240) with dark ridge-textured fingers (40 to 215, darker where they press), in output
// coordinates.
#pragma once

#include <stdint.h>

#include <vector>

#include "GeometryLib.h"

namespace dtpr_test {

// A finger as a rounded rectangle, centre and size in output pixels.
struct Finger {
  double m_cx;
  double m_cy;
  double m_width;
  double m_height;
};

// Output-to-raw mapping: x = a u + b v + c, y = d u + e v + f.
struct Affine {
  double a, b, c, d, e, f;
};

// n fingers 170 x 420, centred 400 pixels apart about the middle of a w x h output area.
std::vector<Finger> slapHand(int i_n, int i_width, int i_height, double i_shiftX = 0);
// Two thumbs, wider and shorter, either side of the middle.
std::vector<Finger> thumbs(int i_width, int i_height);

unsigned char slapValue(double i_u, double i_v, const std::vector<Finger>& i_fingers,
                        uint32_t i_seed, int i_noiseX, int i_noiseY);

// The output image at 1 / i_factor, pixel (x, y) taken at output point (f x + f - 1, f y + f - 1)
// as the reduced correction maps do.
std::vector<unsigned char> renderOutput(int i_width, int i_height, int i_factor,
                                        const std::vector<Finger>& i_fingers, uint32_t i_seed);

// The raw frame that shows the fingers through the mapping.
std::vector<unsigned char> renderRaw(int i_rawWidth, int i_rawHeight, const Affine& i_map,
                                     const std::vector<Finger>& i_fingers, uint32_t i_seed);

// The emulator-like optics: mirrored, transposed, stretched 1.3 and 1.85.
Affine slapOptics(int i_rawWidth, int i_rawHeight, int i_width, int i_height);

GeometryModel modelFromAffine(const Affine& i_map, int i_rawWidth, int i_rawHeight);

// A corrector with built maps for the mapping; null on failure.
GeometryCorrector* buildCorrector(const Affine& i_map, int i_rawWidth, int i_rawHeight, int i_width,
                                  int i_height);

}  // namespace dtpr_test
