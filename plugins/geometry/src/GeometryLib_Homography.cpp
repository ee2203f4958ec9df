// Operations on the homography: folding the offsets, shifting the input, scaling the output.
#include <string.h>

#include "GeometryLib.h"

// Rewrites a row-major 3 x 3 homography so that a shift or scale becomes part of the matrix.
// Folding adds multiples of the third row, which moves the projected point by the offsets after
// the division. The offsets stay in the result, so folding it again would apply them twice, and
// the raw size is left unset.
void GeometryLib_FoldOffsets(const GeometryModel* i_model, GeometryModel* o_folded) {
  // The first 96 bytes (everything but the raw size) come over as they are.
  memcpy(o_folded->H, i_model->H, sizeof i_model->H);
  o_folded->k1 = i_model->k1;
  o_folded->k2 = i_model->k2;
  o_folded->offsetX = i_model->offsetX;
  o_folded->offsetY = i_model->offsetY;
  const double l_ox = (double)i_model->offsetX;
  const double l_oy = (double)i_model->offsetY;
  double* l_H = o_folded->H;
  l_H[0] += l_ox * l_H[6];
  l_H[1] += l_ox * l_H[7];
  l_H[2] += l_ox * l_H[8];
  l_H[3] += l_oy * l_H[6];
  l_H[4] += l_oy * l_H[7];
  l_H[5] += l_oy * l_H[8];
}

// The result at (u, v) equals i_H at (u - i_a, v - i_b). The local copy lets o_R be the same array
// as i_H.
void GeometryLib_ShiftInput(const double i_H[9], double i_a, double i_b, double o_R[9]) {
  double l_R[9];
  memcpy(l_R, i_H, sizeof l_R);
  l_R[2] = i_H[2] - i_a * i_H[0] - i_b * i_H[1];
  l_R[5] = i_H[5] - i_a * i_H[3] - i_b * i_H[4];
  l_R[8] = i_H[8] - i_a * i_H[6] - i_b * i_H[7];
  memcpy(o_R, l_R, sizeof l_R);
}

// Keeps (i_cx, i_cy) fixed: with scale 0.5 and centre 100, a projected x of 140 becomes 120.
void GeometryLib_ScaleAbout(const double i_H[9], double i_sx, double i_sy, double i_cx, double i_cy,
                            double o_R[9]) {
  double l_R[9];
  for (int l_c = 0; l_c < 3; ++l_c) {
    l_R[l_c] = i_sx * i_H[l_c] + (1.0 - i_sx) * i_cx * i_H[6 + l_c];
    l_R[3 + l_c] = i_sy * i_H[3 + l_c] + (1.0 - i_sy) * i_cy * i_H[6 + l_c];
    l_R[6 + l_c] = i_H[6 + l_c];
  }
  memcpy(o_R, l_R, sizeof l_R);
}
