// The process-wide target model, shared by the built-in model and the file reader.
#pragma once

#include "CalibrationTarget.h"

// Replaces the model (big square x, y, side, then the small one; the 32 cross positions) and
// marks it ready.
void Calibration_StoreTargetModel(const float i_squares[6],
                                  const float i_points[CALIBRATION_TARGET_POINTS][2]);
