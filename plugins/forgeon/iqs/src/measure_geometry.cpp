// Imaging geometry from the raw positions of a few output points of a 1600 x 1500 image.
#include "measure_geometry.h"

#include <math.h>
#include <stdlib.h>

#include "analysis_result.h"
#include "target_regions.h"

namespace {

const double g_d_degrees = 57.29577951308232;

struct Point {
  int x, y;
};

Point Map(double i_x, double i_y, double i_cx, double i_cy, const BDS_Buffer* i_model) {
  double l_x, l_y;
  IQS_MapPoint(i_x, i_y, i_cx, i_cy, i_model, &l_x, &l_y);
  return {IQS_Round(l_x), IQS_Round(l_y)};
}

// atan(num / den) in degrees; a zero denominator gives +-90 (0 for 0 / 0).
double AtanDegrees(double i_num, double i_den) {
  if (i_den == 0.0) return i_num > 0 ? 90.0 : (i_num < 0 ? -90.0 : 0.0);
  return atan(i_num / i_den) * g_d_degrees;
}

double Ratio(double i_num, double i_den) { return i_den == 0.0 ? 0.0 : i_num / i_den; }

// The subtraction is done in double and the sign is dropped, so a mirrored or turned image still
// gives scales of zero or more.
double Diff(int i_a, int i_b) { return fabs((double)i_a - (double)i_b); }

}  // namespace

void IQS_MeasureGeometry(double i_cx, double i_cy, unsigned int i_width, unsigned int i_height,
                         const BDS_Buffer* i_model, unsigned char* io_block) {
  const Point l_bl = Map(400, 1500, i_cx, i_cy, i_model),
              l_br = Map(1200, 1500, i_cx, i_cy, i_model);
  const Point l_tl = Map(400, 0, i_cx, i_cy, i_model), l_tr = Map(1200, 0, i_cx, i_cy, i_model);
  const Point l_tm = Map(800, 0, i_cx, i_cy, i_model), l_bm = Map(800, 1500, i_cx, i_cy, i_model);
  const Point l_cm = Map(800, 750, i_cx, i_cy, i_model);

  // Output x is taken to run along raw y and output y along raw x, hence the crossed axes. Scales
  // are raw pixels per output pixel: raw y of 200 and 1040 for the two bottom points gives 840 /
  // 800 = 1.05.
  const double l_scaleBottom = Diff(l_br.y, l_bl.y) / 800.0;
  const double l_scaleTop = Diff(l_tr.y, l_tl.y) / 800.0;
  const double l_scaleVertical = Diff(l_tm.x, l_bm.x) / 1500.0;
  const double l_scaleHorizontal = (l_scaleTop + l_scaleBottom) / 2.0;
  // An edge that runs exactly along raw x gives 0 degrees. The absolute differences hide which way
  // it leans.
  const double l_angleLeft = AtanDegrees(Diff(l_bl.y, l_tl.y), Diff(l_bl.x, l_tl.x));
  const double l_angleRight = AtanDegrees(Diff(l_tr.y, l_br.y), Diff(l_br.x, l_tr.x));

  // These points lie 35 mm (688.98 pixels at 500 per inch) to either side of (800, 750).
  const Point l_p1 = Map(1488.98, 1438.98, i_cx, i_cy, i_model);
  const Point l_p2 = Map(1488.98, 61.02, i_cx, i_cy, i_model);
  const Point l_p3 = Map(111.02, 1438.98, i_cx, i_cy, i_model);
  const Point l_p4 = Map(111.02, 61.02, i_cx, i_cy, i_model);
  // Mean slope of the bottom and top lines against raw y. Unlike the edge angles, it keeps its
  // sign.
  const double l_rotation = (AtanDegrees((double)l_p3.x - l_p1.x, (double)l_p3.y - l_p1.y) +
                             AtanDegrees((double)l_p2.x - l_p4.x, (double)l_p2.y - l_p4.y)) /
                            2.0;

  IQS_PutDouble(io_block, IQS_OFF_CENTRE_OFFSET_X, Diff((int)(i_width / 2), l_cm.x));
  IQS_PutDouble(io_block, IQS_OFF_CENTRE_OFFSET_Y, Diff((int)(i_height / 2), l_cm.y));
  IQS_PutDouble(io_block, IQS_OFF_ROTATION, l_rotation);
  IQS_PutDouble(io_block, IQS_OFF_SCALE_BOTTOM, l_scaleBottom);
  IQS_PutDouble(io_block, IQS_OFF_SCALE_TOP, l_scaleTop);
  IQS_PutDouble(io_block, IQS_OFF_SCALE_VERTICAL, l_scaleVertical);
  // Half the difference of top and bottom in percent of the mean scale: 1.05 and 0.95 give 0.1 /
  // 1.0 * 50 = 5.
  IQS_PutDouble(io_block, IQS_OFF_KEYSTONE,
                Ratio(l_scaleTop - l_scaleBottom, l_scaleHorizontal) * 50.0);
  IQS_PutDouble(io_block, IQS_OFF_SCALE_HORIZONTAL, l_scaleHorizontal);
  IQS_PutDouble(io_block, IQS_OFF_ANGLE_LEFT, l_angleLeft);
  IQS_PutDouble(io_block, IQS_OFF_ANGLE_RIGHT, l_angleRight);
  // The output has 500 pixels per inch, so a scale of 1.05 means 525 raw pixels per inch.
  IQS_PutDouble(io_block, IQS_OFF_RESOLUTION_TOP, l_scaleTop * 500.0);
  IQS_PutDouble(io_block, IQS_OFF_RESOLUTION_BOTTOM, l_scaleBottom * 500.0);
  IQS_PutDouble(io_block, IQS_OFF_RESOLUTION_HORIZONTAL, l_scaleHorizontal * 500.0);
  IQS_PutDouble(io_block, IQS_OFF_RESOLUTION_VERTICAL, l_scaleVertical * 500.0);
  // When the left angle is 0 the ratio is stored as 0, whatever the right angle is.
  IQS_PutDouble(io_block, IQS_OFF_ANGLE_RATIO, Ratio(l_angleRight, l_angleLeft));
}
