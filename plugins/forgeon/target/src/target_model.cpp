// The printed target in millimetres from its top-left corner, scaled about its centre.
#include <string.h>

#include "CalibrationTarget.h"
#include "target_model_store.h"

namespace {

// Holds the one target model of the process and the built-in dimensions it can be computed from.
// Building and file loading both replace it through the store function, and the getters hand out
// copies. They fail until a first store has set the ready flag. No lock guards the arrays, so a
// store must not overlap a read.
const float g_f_sideMm = 70.0f;
const float g_f_squaresMm[6] = {47.0f, 15.0f, 8.0f, 5.0f, 60.0f, 5.0f};
// An outer ring of 16 crosses 17.5 mm apart and an inner ring of 16, 11 mm apart. The index
// identifies a cross in the getters' output.
const float g_f_crossesMm[CALIBRATION_TARGET_POINTS][2] = {
    {0, 0},   {17.5f, 0}, {35, 0},    {52.5f, 0},  {70, 0},     {13, 13},    {24, 13},    {35, 13},
    {46, 13}, {57, 13},   {0, 17.5f}, {70, 17.5f}, {13, 24},    {57, 24},    {0, 35},     {13, 35},
    {57, 35}, {70, 35},   {13, 46},   {57, 46},    {0, 52.5f},  {70, 52.5f}, {13, 57},    {24, 57},
    {35, 57}, {46, 57},   {57, 57},   {0, 70},     {17.5f, 70}, {35, 70},    {52.5f, 70}, {70, 70}};

float g_f_squares[6];
float g_f_points[CALIBRATION_TARGET_POINTS][2];
bool g_b_ready = false;

}  // namespace

void Calibration_StoreTargetModel(const float i_squares[6],
                                  const float i_points[CALIBRATION_TARGET_POINTS][2]) {
  memcpy(g_f_squares, i_squares, sizeof(g_f_squares));
  memcpy(g_f_points, i_points, sizeof(g_f_points));
  g_b_ready = true;
}

int Calibration_BuildTargetModel(float i_scale) {
  const float l_centre = g_f_sideMm / 2.0f * i_scale;
  float l_squares[6], l_points[CALIBRATION_TARGET_POINTS][2];
  for (int l_s = 0; l_s < 2; ++l_s) {
    // At 19.7 pixels per mm the centre is 689.5, so the big square lies at x = 925.9 - 689.5 =
    // 236.4 and y = 295.5 - 689.5 = -394.
    l_squares[3 * l_s] = g_f_squaresMm[3 * l_s] * i_scale - l_centre;
    l_squares[3 * l_s + 1] = g_f_squaresMm[3 * l_s + 1] * i_scale - l_centre;
    // A length is scaled but not shifted by the centre.
    l_squares[3 * l_s + 2] = g_f_squaresMm[3 * l_s + 2] * i_scale;
  }
  for (int l_i = 0; l_i < CALIBRATION_TARGET_POINTS; ++l_i) {
    l_points[l_i][0] = g_f_crossesMm[l_i][0] * i_scale - l_centre;
    l_points[l_i][1] = g_f_crossesMm[l_i][1] * i_scale - l_centre;
  }
  Calibration_StoreTargetModel(l_squares, l_points);
  return 0;
}

int Calibration_GetSquares(float o_squares[6]) {
  if (!g_b_ready) return -1;
  memcpy(o_squares, g_f_squares, sizeof(g_f_squares));
  return 0;
}

int Calibration_GetTargetPoints(float o_points[CALIBRATION_TARGET_POINTS][2]) {
  if (!g_b_ready) return -1;
  memcpy(o_points, g_f_points, sizeof(g_f_points));
  return 0;
}
