// The measurement regions of the printed image-quality target, in millimetres of the output
// image: x from, x to, y from, y to.
#pragma once

#include "IQSCompliance.h"

struct IQS_Area {
  double m_xFrom, m_xTo, m_yFrom, m_yTo;
};

struct IQS_BarArea {
  IQS_Area m_area;
  bool m_alongRows;  // minimum and maximum along each raw row, else along each raw column
};

extern const IQS_Area g_a_darkPatches[2];
extern const IQS_Area g_a_lightPatches[4];
extern const IQS_Area g_a_referencePatch;
// In the order of the result's modulation values.
extern const IQS_BarArea g_a_barAreas[IQS_MODULATION_COUNT];
// Indices into g_a_barAreas in the order they are measured.
extern const int g_i_barOrder[IQS_MODULATION_COUNT];

// (int)(v + 0.5) for the coordinates of a sane model; a calibration block may carry any model,
// so mapped points saturate at +-2^29 (differences of two of them stay inside int).
inline int IQS_Round(double i_v) {
  const double l_limit = 536870912.0;
  const double l_v = i_v + 0.5;
  if (!(l_v > -l_limit)) return -(int)l_limit;  // NaN too
  if (l_v >= l_limit) return (int)l_limit;
  return (int)l_v;
}

// Raw region of an area through the model, about the centre (i_cx, i_cy).
IQS_Region IQS_Locate(const IQS_Area& i_area, double i_cx, double i_cy, const BDS_Buffer* i_model);
