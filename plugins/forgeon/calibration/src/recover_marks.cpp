/*
 * Finds target crosses that mark matching left without a partner, using the homography already
 * fitted to the others. A missed point is mapped into the raw image, a window around it is warped
 * into output coordinates, and a correlation search looks for the cross there. A hit is mapped
 * back to raw coordinates and appended to the caller's correspondences; a point that fails at any
 * step is skipped.
 */
#include "recover_marks.h"

#include <limits.h>
#include <stdint.h>

#include <algorithm>

#include "qmx.h"

// Converting an out-of-range double to int is undefined, so the limits are tested before the cast.
int Calibration_RoundToInt(double i_v) {
  const double l_v = i_v + 0.5;
  if (!(l_v > (double)INT_MIN)) return INT_MIN;  // NaN too
  if (l_v >= (double)INT_MAX) return INT_MAX;
  return (int)l_v;
}

namespace {

// Source window of 151 pixels about i_centre on one axis, clipped as the raw image needs.
void Window(int i_centre, int i_extent, int* o_start, int* o_size) {
  // Works in 64 bits because a centre saturated at INT_MIN would overflow an int here. Centre 20
  // gives start 0 and size 96; centre 950 in an extent of 1000 gives start 875 and size 124.
  int64_t l_start = (int64_t)i_centre - 75, l_size = 151;
  if (l_start < 0) {
    l_start = 0;
    l_size = (int64_t)i_centre + 76;
  }
  if (l_start + l_size >= i_extent) l_size = (int64_t)i_extent - l_start - 1;
  *o_start = l_start > INT_MAX ? INT_MAX : (int)l_start;
  *o_size = l_size < 0 ? 0 : (int)l_size;
}

}  // namespace

void Calibration_RecoverMarks(const unsigned char* i_raw, int i_width, int i_height,
                              const double i_H[9], unsigned int i_outWidth,
                              unsigned int i_outHeight,
                              const float i_points[CALIBRATION_TARGET_POINTS][2],
                              const int i_counters[CALIBRATION_TARGET_POINTS],
                              std::vector<CalibrationMatch>* io_matches) {
  // Integer halves, as in Calibration_ComputeDeviceModel, so both place the target centre on the
  // same output pixel.
  const double l_halfW = (double)(i_outWidth / 2), l_halfH = (double)(i_outHeight / 2);
  double l_shifted[9];
  GeometryLib_ShiftInput(i_H, l_halfW, l_halfH, l_shifted);
  const double l_coeffs[3][3] = {{l_shifted[0], l_shifted[1], l_shifted[2]},
                                 {l_shifted[3], l_shifted[4], l_shifted[5]},
                                 {l_shifted[6], l_shifted[7], l_shifted[8]}};
  GeometryModel l_model{};
  // The unshifted homography is kept here for target-centred points, while the shifted copy drives
  // the warp from output pixels.
  for (int l_i = 0; l_i < 9; ++l_i) l_model.H[l_i] = i_H[l_i];
  std::vector<unsigned char> l_work((size_t)i_width * i_height);
  for (int l_p = 0; l_p < CALIBRATION_TARGET_POINTS; ++l_p) {
    if (i_counters[l_p] != 0) continue;
    const double l_tx = i_points[l_p][0], l_ty = i_points[l_p][1];
    double l_x, l_y;
    GeometryLib_ApplyHomography(&l_model, l_tx, l_ty, &l_x, &l_y);
    IppiRect l_src;
    Window(Calibration_RoundToInt(l_x), i_width, &l_src.x, &l_src.width);
    Window(Calibration_RoundToInt(l_y), i_height, &l_src.y, &l_src.height);
    if (l_src.width <= 0 || l_src.height <= 0 || l_src.x >= i_width || l_src.y >= i_height)
      continue;
    // Refilled for each point, so the patch warped for an earlier one cannot be found again.
    std::fill(l_work.begin(), l_work.end(), (unsigned char)127);
    const IppiSize l_size = {i_width, i_height};
    const IppiRect l_dst = {0, 0, i_width, i_height};
    if (ippiWarpPerspectiveBack_8u_C1R(i_raw, l_size, i_width, l_src, l_work.data(), i_width, l_dst,
                                       l_coeffs, IPPI_INTER_CUBIC) != ippStsNoErr)
      continue;
    int l_fx = 0, l_fy = 0;
    if (!Calibration_RefineByCorrelation(0.95f, l_work.data(), i_width, i_height,
                                         Calibration_RoundToInt(l_tx + l_halfW),
                                         Calibration_RoundToInt(l_ty + l_halfH), &l_fx, &l_fy))
      continue;
    const double l_bx = (double)(int)(l_fx - l_halfW + 0.5);
    const double l_by = (double)(int)(l_fy - l_halfH + 0.5);
    double l_rx, l_ry;
    GeometryLib_ApplyHomography(&l_model, l_bx, l_by, &l_rx, &l_ry);
    // Pairs the nominal target position with the raw position of the hit, which gives the final
    // fit new evidence.
    io_matches->push_back({l_tx, l_ty, l_rx, l_ry});
  }
}
