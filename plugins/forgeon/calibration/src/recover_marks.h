// Recovery of target crosses that no detected mark matched.
#pragma once

#include <vector>

#include "CalibrationFit.h"
#include "CalibrationTarget.h"

// For every point whose counter is 0, warps the raw window about its expected position into
// output coordinates and searches the cross there; found crosses are appended to io_matches.
void Calibration_RecoverMarks(const unsigned char* i_raw, int i_width, int i_height,
                              const double i_H[9], unsigned int i_outWidth,
                              unsigned int i_outHeight,
                              const float i_points[CALIBRATION_TARGET_POINTS][2],
                              const int i_counters[CALIBRATION_TARGET_POINTS],
                              std::vector<CalibrationMatch>* io_matches);

// Saturating conversion of a mapped coordinate, rounded by adding 0.5 and truncating.
int Calibration_RoundToInt(double i_v);
