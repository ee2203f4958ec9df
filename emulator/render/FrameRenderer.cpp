/*
 * Computes the grey of each raw pixel by going backwards through the geometry model. The
 * constructor inverts the model's homography once; render then walks the requested raw rectangle,
 * turns each position into an output point with rawToOutput and asks SceneValue for the grey
 * there. Fingers are drawn from formulas, without noise or stored pictures, so equal inputs give
 * equal frames. Rendering does not change the renderer.
 */
#include "FrameRenderer.h"

#include <math.h>
#include <string.h>

namespace dravik_emulator {

namespace {

const double kPi = 3.14159265358979323846;
const double kRidgePeriod = 9.0;  // output pixels, about 0.46 mm at 500 ppi

// Adjugate divided by determinant, with matrices stored row by row. The H of DefaultModel has
// determinant -2.405. On false, o_inv is left untouched and the caller has to fill it.
bool invert3x3(const double i_m[9], double o_inv[9]) {
  const double l_det = i_m[0] * (i_m[4] * i_m[8] - i_m[5] * i_m[7]) -
                       i_m[1] * (i_m[3] * i_m[8] - i_m[5] * i_m[6]) +
                       i_m[2] * (i_m[3] * i_m[7] - i_m[4] * i_m[6]);
  if (fabs(l_det) < 1e-12) return false;
  o_inv[0] = (i_m[4] * i_m[8] - i_m[5] * i_m[7]) / l_det;
  o_inv[1] = (i_m[2] * i_m[7] - i_m[1] * i_m[8]) / l_det;
  o_inv[2] = (i_m[1] * i_m[5] - i_m[2] * i_m[4]) / l_det;
  o_inv[3] = (i_m[5] * i_m[6] - i_m[3] * i_m[8]) / l_det;
  o_inv[4] = (i_m[0] * i_m[8] - i_m[2] * i_m[6]) / l_det;
  o_inv[5] = (i_m[2] * i_m[3] - i_m[0] * i_m[5]) / l_det;
  o_inv[6] = (i_m[3] * i_m[7] - i_m[4] * i_m[6]) / l_det;
  o_inv[7] = (i_m[1] * i_m[6] - i_m[0] * i_m[7]) / l_det;
  o_inv[8] = (i_m[0] * i_m[4] - i_m[1] * i_m[3]) / l_det;
  return true;
}

double fingerValue(const Finger& i_finger, double i_u, double i_v, double i_white, bool* o_inside) {
  const double l_du = (i_u - i_finger.m_x) / (0.5 * i_finger.m_width);
  const double l_dv = (i_v - i_finger.m_y) / (0.5 * i_finger.m_height);
  // Squared distance from the centre in units of the half axes: 0 at the centre, 1 on the edge of
  // the ellipse.
  const double l_e = l_du * l_du + l_dv * l_dv;
  *o_inside = l_e < 1.0;
  if (!*o_inside) return i_white;
  // Loops about a core a little above the middle of the finger.
  const double l_x = i_u - i_finger.m_x;
  // The factor 0.7 stretches the loops along the finger, so ridges there repeat about every 12.9
  // pixels instead of 9.
  const double l_y = (i_v - (i_finger.m_y - 0.15 * i_finger.m_height)) * 0.7;
  // Swings between 40 and 200, with the brightest value at the core.
  const double l_ridge = 120.0 + 80.0 * cos(2.0 * kPi * sqrt(l_x * l_x + l_y * l_y) / kRidgePeriod);
  if (l_e < 0.85) return l_ridge;
  // Runs from 0 to 1 across the rim; at l_e = 0.925 it is 0.5, an even mix of ridge and glass.
  const double l_t = (l_e - 0.85) / 0.15;  // soft edge toward the glass
  return l_ridge * (1.0 - l_t) + i_white * l_t;
}

}  // namespace

// Where fingers overlap, the first one in the list that contains the point decides the grey, so
// their order matters.
unsigned char SceneValue(const SceneStep& i_step, double i_u, double i_v, unsigned char i_white) {
  double l_value = i_white;
  if (i_step.m_kind == SceneKind::Fingers) {
    for (const Finger& l_finger : i_step.m_fingers) {
      bool l_inside = false;
      const double l_f = fingerValue(l_finger, i_u, i_v, i_white, &l_inside);
      if (l_inside) {
        l_value = l_f;
        break;
      }
    }
  } else if (i_step.m_kind == SceneKind::Smudge) {
    // A latent print: the grease of a pressed finger left on the glass, fainter than a finger
    // and without its dark centre, but with its ridges.
    Finger l_latent;
    l_latent.m_x = 800.0;
    l_latent.m_y = 750.0;
    l_latent.m_width = 230.0;
    l_latent.m_height = 540.0;
    bool l_inside = false;
    const double l_f = fingerValue(l_latent, i_u, i_v, i_white, &l_inside);
    // Keeps three quarters of the contrast to the glass: on a glass of 235, a ridge value of 40
    // becomes 88.75, which rounds to 89.
    if (l_inside) l_value = i_white - 0.75 * (i_white - l_f);
  }
  if (l_value < 0.0) l_value = 0.0;
  if (l_value > 255.0) l_value = 255.0;
  return (unsigned char)lround(l_value);
}

FrameRenderer::FrameRenderer(const GeometryModel& i_model) {
  GeometryModel l_folded;
  GeometryLib_FoldOffsets(&i_model, &l_folded);
  if (!invert3x3(l_folded.H, m_inverse)) {
    // With a matrix that cannot be inverted, every raw point maps to output (0, 0); the 1 in the
    // last place keeps the divisor in rawToOutput from being zero.
    memset(m_inverse, 0, sizeof(m_inverse));
    m_inverse[8] = 1.0;
  }
  // The radial distortion is centred on the middle of the raw frame, (1000, 1500) for the default
  // model.
  m_cx = i_model.rawWidth * 0.5;
  m_cy = i_model.rawHeight * 0.5;
  m_k1 = i_model.k1;
  m_k2 = i_model.k2;
}

void FrameRenderer::rawToOutput(double i_x, double i_y, double* o_u, double* o_v) const {
  // Undo the radial factor: find d with d * s(|d|^2) = p - c by fixed-point steps.
  const double l_px = i_x - m_cx;
  const double l_py = i_y - m_cy;
  double l_dx = l_px;
  double l_dy = l_py;
  if (m_k1 != 0.0 || m_k2 != 0.0) {
    for (int l_step = 0; l_step < 8; ++l_step) {
      // The scale puts the radius in thousands of pixels, so k1 and k2 apply to r2 = 1 at 1000
      // pixels from the centre.
      const double l_r2 = (l_dx * l_dx + l_dy * l_dy) * 1e-6;
      const double l_s = 1.0 + m_k1 * l_r2 + m_k2 * l_r2 * l_r2;
      // Each step divides the original offset, not the previous result. With k1 = 0.1, k2 = 0 and
      // an offset of 1000, the steps give 909, then 924, and settle near 922. The number of steps
      // is fixed; convergence is not tested.
      l_dx = l_px / l_s;
      l_dy = l_py / l_s;
    }
  }
  const double l_x = m_cx + l_dx;
  const double l_y = m_cy + l_dy;
  // Divisor of the projective mapping. With the inverse of DefaultModel's H it is 1, and raw
  // (1000, 1500) gives output (800, 750).
  const double l_w = m_inverse[6] * l_x + m_inverse[7] * l_y + m_inverse[8];
  *o_u = (m_inverse[0] * l_x + m_inverse[1] * l_y + m_inverse[2]) / l_w;
  *o_v = (m_inverse[3] * l_x + m_inverse[4] * l_y + m_inverse[5]) / l_w;
}

std::vector<unsigned char> FrameRenderer::render(const SceneStep& i_step, const uint16_t i_rect[4],
                                                 unsigned char i_white) const {
  const size_t l_width = i_rect[2];
  const size_t l_height = i_rect[3];
  std::vector<unsigned char> l_pixels(l_width * l_height, i_white);
  // SceneValue would return i_white everywhere for this kind, so the costly mapping of each pixel
  // is skipped.
  if (i_step.m_kind == SceneKind::Empty) return l_pixels;
  for (size_t l_row = 0; l_row < l_height; ++l_row) {
    unsigned char* l_out = l_pixels.data() + l_row * l_width;
    for (size_t l_col = 0; l_col < l_width; ++l_col) {
      double l_u = 0.0;
      double l_v = 0.0;
      // The rectangle's origin is added because rawToOutput expects coordinates of the full frame;
      // a partial area therefore shows the same pixels as that part of a full frame.
      rawToOutput((double)(i_rect[0] + l_col), (double)(i_rect[1] + l_row), &l_u, &l_v);
      l_out[l_col] = SceneValue(i_step, l_u, l_v, i_white);
    }
  }
  return l_pixels;
}

}  // namespace dravik_emulator
