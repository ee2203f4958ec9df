#pragma once

#include "IQSCompliance.h"

// Scale, keystone, angles, rotation and centring fields of the result, from output points
// mapped about (i_cx, i_cy).
void IQS_MeasureGeometry(double i_cx, double i_cy, unsigned int i_width, unsigned int i_height,
                         const BDS_Buffer* i_model, unsigned char* io_block);
