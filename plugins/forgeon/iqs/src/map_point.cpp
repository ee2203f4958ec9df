/*
 * Unpacks the model on every call and maps one output point, rounded to a whole pixel, through it.
 */
#include "GeometryLib.h"
#include "IQSCompliance.h"

void IQS_MapPoint(double i_x, double i_y, double i_cx, double i_cy, const BDS_Buffer* i_model,
                  double* o_x, double* o_y) {
  GeometryModel l_model;
  GeometryLib_UnpackModel(i_model->m_data, &l_model);
  GeometryLib_MapPoint((int)(i_x + 0.5), (int)(i_y + 0.5), i_cx, i_cy, &l_model, o_x, o_y);
}
