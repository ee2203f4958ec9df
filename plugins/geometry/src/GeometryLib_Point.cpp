// The point model: projective step, then the radial factor about the raw centre.
#include "GeometryLib.h"

// Maps an output pixel to a raw position by a homography and a radial factor about a given centre.
// Only H, k1 and k2 are read here, so offsets count only if FoldOffsets has put them into H first.
void GeometryLib_ApplyHomography(const GeometryModel* i_model, double i_u, double i_v, double* o_x,
                                 double* o_y) {
  const double* l_H = i_model->H;
  const double l_w = l_H[6] * i_u + l_H[7] * i_v + l_H[8];
  *o_x = (l_H[0] * i_u + l_H[1] * i_v + l_H[2]) / l_w;
  *o_y = (l_H[3] * i_u + l_H[4] * i_v + l_H[5]) / l_w;
}

void GeometryLib_ProjectPoint(int i_u, int i_v, double i_cx, double i_cy,
                              const GeometryModel* i_model, double* o_x, double* o_y) {
  double l_x, l_y;
  GeometryLib_ApplyHomography(i_model, (double)i_u, (double)i_v, &l_x, &l_y);
  const double l_dx = l_x - i_cx;
  const double l_dy = l_y - i_cy;
  // The factor 1e-6 measures the radius in thousands of pixels: at 1000 pixels l_r2 is 1, so k1 =
  // 0.001 moves the point outwards by one pixel.
  const double l_r2 = (l_dx * l_dx + l_dy * l_dy) * 1e-6;
  const double l_s = 1.0 + i_model->k1 * l_r2 + i_model->k2 * (l_r2 * l_r2);
  *o_x = i_cx + l_s * l_dx;
  *o_y = i_cy + l_s * l_dy;
}

void GeometryLib_MapPoint(int i_u, int i_v, double i_cx, double i_cy, const GeometryModel* i_model,
                          double* o_x, double* o_y) {
  GeometryLib_ProjectPoint(i_u, i_v, i_cx, i_cy, i_model, o_x, o_y);
}

void GeometryLib_ApplyRadialAspect(double i_k0, double i_k1, double i_x, double i_y, double* o_x,
                                   double* o_y) {
  // Here the centre is the origin, the radius is not rescaled, and i_k1 weights the y part.
  const double l_e = i_x * i_x + i_k1 * (i_y * i_y);
  const double l_s = 1.0 + i_k0 * l_e;
  *o_x = i_x * l_s;
  *o_y = i_y * l_s;
}
