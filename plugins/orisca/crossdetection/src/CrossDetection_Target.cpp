// Where the crosses of the 70 mm target lie when it is centred in the 1600 x 1500 image.
#include "CrossDetection.h"

namespace {

const float g_f_pixelsPerMm = 19.68504f;
const double g_d_targetMm = 70.0;
const double g_d_imageWidth = 1600.0;
const double g_d_imageHeight = 1500.0;

// Target coordinates in millimetres, cross 0 first (top left, row by row).
const double g_d_crossMm[CROSSDETECTION_CROSS_COUNT][2] = {
    {0, 0},    {17.5, 0},  {35, 0},  {52.5, 0},  {70, 0},    // 0 to 4
    {13, 13},  {24, 13},   {35, 13}, {46, 13},   {57, 13},   // 5 to 9
    {0, 17.5}, {70, 17.5},                                   // 10, 11
    {13, 24},  {57, 24},                                     // 12, 13
    {0, 35},   {13, 35},   {57, 35}, {70, 35},               // 14 to 17
    {13, 46},  {57, 46},                                     // 18, 19
    {0, 52.5}, {70, 52.5},                                   // 20, 21
    {13, 57},  {24, 57},   {35, 57}, {46, 57},   {57, 57},   // 22 to 26
    {0, 70},   {17.5, 70}, {35, 70}, {52.5, 70}, {70, 70}};  // 27 to 31

}  // namespace

void CrossDetection_ExpectedPosition(int i_cross, float* o_x, float* o_y) {
  const double l_scale = g_f_pixelsPerMm;
  const double l_left = (g_d_imageWidth - g_d_targetMm * l_scale) / 2;
  const double l_top = (g_d_imageHeight - g_d_targetMm * l_scale) / 2;
  *o_x = (float)(l_left + g_d_crossMm[i_cross][0] * l_scale);
  *o_y = (float)(l_top + g_d_crossMm[i_cross][1] * l_scale);
}
