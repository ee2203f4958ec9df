// The printed calibration target (70 mm square, 32 crosses, a big and a small solid square)
// and its detection in 8-bit grey images of cols x rows pixels.
#pragma once

#include "CalibrationFit.h"
#include "Segmentation.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CALIBRATION_PIXELS_PER_MM 19.7f
#define CALIBRATION_TARGET_POINTS 32

// Target model in pixels about the target's centre, kept process-wide.
int Calibration_BuildTargetModel(float i_pixelsPerMm);
// Big square (x, y, side), then the small one. -1 before the model is built.
int Calibration_GetSquares(float o_squares[6]);
int Calibration_GetTargetPoints(float o_points[CALIBRATION_TARGET_POINTS][2]);

#define CALIBRATION_MODEL_FILE_MAX 65536  // bytes; a model file is about 1.5 KB

// The model from a text file instead (nothing in the system calls it), in the form
//   "Centre x=%f y=%f\n"
//   "Grand carre: x=%f y=%f cote=%f\n"  (big square)
//   "Petit carre: x=%f y=%f cote=%f\n"  (small square)
//   32 x "Croix: x=%f y=%f\n"
// read as scanf would (a blank in the form matches any white space, none too), with decimal
// numbers; text after the last cross is ignored. Each value is scaled by i_pixelsPerMm and the
// scaled centre subtracted from the positions. 0; -1 when the file cannot be opened or is not a
// regular file; -2 when it is larger than CALIBRATION_MODEL_FILE_MAX, a line is missing or does
// not match, or a value is not a finite number. A failure leaves the model as it was.
int Calibration_LoadTargetModel(const char* i_path, float i_pixelsPerMm);

// Masks: 0 dark, 255 light. Opening (n = 9) and closing (n = 7) with an n x n square; pixels
// closer than (n - 1) / 2 to the border are never eroded dark nor spread by the dilation.
void Calibration_OpenMask(unsigned char* io_mask, int i_cols, int i_rows, int i_n);
void Calibration_CloseMask(unsigned char* io_mask, int i_cols, int i_rows, int i_n);

// First homography (target to raw) from the two squares: 1 with o_H written, else 0.
int Calibration_FindSquares(const unsigned char* i_image, int i_cols, int i_rows, double o_H[9]);
// Picks the small and the big square among the records and reorders their extreme points:
// top-left field = positive-side point, top-right = largest cosine to the small-to-big
// direction, bottom-left = smallest cosine, bottom-right = negative-side point. 1 or 0.
int Calibration_OrderSquareCorners(SegmentBlob* io_blobs, int i_count, int* o_big, int* o_small);

// Cross candidates: *o_blobs (malloc'ed, the caller frees) holds every record, background
// included; candidates keep flag -1 and their centroid is the refined cross position.
// -1 when memory runs out (nothing allocated).
int Calibration_FindMarks(const unsigned char* i_image, int i_cols, int i_rows,
                          SegmentBlob** o_blobs, int* o_count);
void Calibration_FilterMarks(SegmentBlob* io_blobs, int i_count);
void Calibration_WeightedCentroids(const unsigned char* i_image, int i_cols, SegmentBlob* io_blobs,
                                   int i_count);

// Best 41 x 41 cross-template window whose origin lies up to 40 pixels above and left of
// (i_x, i_y); its centre goes to (o_x, o_y) whenever a window is scored. 1 when the best
// uncentred normalised correlation exceeds i_threshold, else 0.
int Calibration_RefineByCorrelation(float i_threshold, const unsigned char* i_image, int i_cols,
                                    int i_rows, int i_x, int i_y, int* o_x, int* o_y);

// Matches each candidate to the nearest target point (below 110 target pixels) through
// i_rawToTarget; *o_matches (malloc'ed, one entry per record) gets the correspondences and
// io_counters one count per matched record. -1 when memory runs out.
int Calibration_MatchMarks(const SegmentBlob* i_blobs, int i_count, const double i_rawToTarget[9],
                           const float i_points[][2], int i_pointCount,
                           CalibrationMatch** o_matches, int* o_matchCount, int* io_counters);

#ifdef __cplusplus
}
#endif
