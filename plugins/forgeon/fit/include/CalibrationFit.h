// Fits of the scanner's point model to correspondences between target and raw points.
#pragma once

#include "GeometryLib.h"

#ifdef __cplusplus
extern "C" {
#endif

// One correspondence: a target point and the raw point that shows it.
typedef struct CalibrationMatch {
  double m_tx;
  double m_ty;
  double m_rx;
  double m_ry;
} CalibrationMatch;

#define CALIBRATION_FIT_OK 0
#define CALIBRATION_FIT_FAILED (-1)

// Homography (row-major) from target to raw points by the normalised direct linear transform.
// The correspondences are normalised in place and restored afterwards. -1 when the points are
// degenerate (fewer than 4, or no spread on an axis) or the decomposition fails; o_H is then
// left as it was.
int Calibration_FitHomography(CalibrationMatch* io_matches, int i_count, double o_H[9]);

// Least-squares radial term about (i_cx, i_cy): sets k1 (k2 = 0) and scales H about the centre
// by the fitted linear factor. -1 (model untouched) when the solver fails.
int Calibration_FitRadialDistortion(const CalibrationMatch* i_matches, int i_count, double i_cx,
                                    double i_cy, GeometryModel* io_model);

double Calibration_Determinant(const double i_m[9]);
// Adjugate over determinant; -1 (o_inverse untouched) for a zero or non-finite determinant.
int Calibration_Invert3x3(const double i_m[9], double o_inverse[9]);

#ifdef __cplusplus
}
#endif
