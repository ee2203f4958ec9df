/*
 * Holds the target's layout in millimetres and turns an area of it into a rectangle of raw pixels.
 * Two opposite corners are converted to output pixels, mapped through the model and rounded. The
 * patch and bar tables feed that step, and the order table says in which sequence the bars go
 * through it. The result is not clipped and may have a negative size, which the measuring code
 * handles.
 */
#include "target_regions.h"

namespace {

// 500 pixels per inch.
double Pixels(double i_mm) { return i_mm * 500.0 / 25.4; }

}  // namespace

const IQS_Area g_a_darkPatches[2] = {{11.14, 15.14, 63.60, 67.60}, {53.14, 60.14, 18.60, 25.60}};
const IQS_Area g_a_lightPatches[4] = {{10.14, 16.64, 7.60, 14.10},
                                      {64.64, 71.14, 7.60, 14.10},
                                      {64.64, 71.14, 62.10, 68.60},
                                      {31.64, 37.64, 48.10, 54.10}};
const IQS_Area g_a_referencePatch = {53.64, 59.64, 29.10, 38.10};

// The index is also the result slot, so moving an entry moves its value in the block. Even entries
// are longer in output x and scanned by raw rows, odd ones are longer in output y and scanned by
// raw columns.
const IQS_BarArea g_a_barAreas[IQS_MODULATION_COUNT] = {
    {{51.14, 59.64, 42.10, 45.60}, true}, {{56.64, 60.14, 48.60, 57.10}, false},
    {{36.14, 44.64, 42.10, 45.60}, true}, {{41.39, 44.89, 48.60, 57.10}, false},
    {{21.14, 29.64, 42.10, 45.60}, true}, {{26.31, 29.81, 48.60, 57.10}, false},
    {{21.14, 29.64, 18.60, 22.10}, true}, {{26.27, 29.77, 24.60, 33.10}, false},
    {{32.64, 36.64, 18.60, 20.10}, true}, {{35.14, 36.64, 22.10, 26.10}, false},
    {{39.64, 43.64, 18.60, 20.10}, true}, {{42.07, 43.57, 22.10, 26.10}, false},
    {{46.64, 50.64, 18.60, 20.10}, true}, {{49.14, 50.64, 22.10, 26.10}, false},
    {{46.64, 50.64, 28.10, 29.60}, true}, {{49.20, 50.70, 31.60, 35.60}, false},
    {{39.64, 43.64, 28.10, 29.60}, true}, {{42.17, 43.67, 31.60, 35.60}, false},
    {{32.64, 36.64, 28.10, 29.60}, true}, {{35.19, 36.69, 31.60, 35.60}, false},
    {{10.14, 14.14, 3.60, 5.10}, true},   {{6.14, 7.64, 7.10, 11.10}, false},
    {{67.14, 71.14, 3.60, 5.10}, true},   {{73.73, 75.23, 7.10, 11.10}, false},
    {{10.14, 14.14, 71.19, 72.69}, true}, {{6.14, 7.64, 65.10, 69.10}, false},
    {{67.14, 71.14, 71.19, 72.69}, true}, {{73.73, 75.23, 65.10, 69.10}, false},
    {{33.64, 37.64, 3.60, 5.10}, true},   {{43.64, 45.14, 3.60, 7.60}, false},
    {{33.64, 37.64, 71.16, 72.66}, true}, {{43.64, 45.14, 68.60, 72.60}, false},
    {{71.14, 75.14, 41.10, 42.60}, true}, {{73.70, 75.20, 31.10, 35.10}, false},
    {{6.14, 10.14, 41.10, 42.60}, true},  {{6.14, 7.64, 31.10, 35.10}, false}};

// Entries 24 and 25 come before 22 and 23. Every index must appear once, because a slot left out
// would stay 0 in the result.
const int g_i_barOrder[IQS_MODULATION_COUNT] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 24, 25,
                                                22, 23, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35};

IQS_Region IQS_Locate(const IQS_Area& i_a, double i_cx, double i_cy, const BDS_Buffer* i_model) {
  double l_x0, l_y0, l_x1, l_y1;
  // The "to" corner becomes the origin, so width and height are positive when raw coordinates fall
  // as output coordinates grow.
  IQS_MapPoint(Pixels(i_a.m_xTo), Pixels(i_a.m_yTo), i_cx, i_cy, i_model, &l_x0, &l_y0);
  IQS_MapPoint(Pixels(i_a.m_xFrom), Pixels(i_a.m_yFrom), i_cx, i_cy, i_model, &l_x1, &l_y1);
  const int l_fx = IQS_Round(l_x0), l_fy = IQS_Round(l_y0);
  // Corners at raw (100.4, 200.6) and (169.2, 270.1) round to (100, 201) and (169, 270), a region
  // of 69 x 69. It is upright even if the model tilts the area.
  return {l_fx, l_fy, IQS_Round(l_x1) - l_fx, IQS_Round(l_y1) - l_fy};
}
