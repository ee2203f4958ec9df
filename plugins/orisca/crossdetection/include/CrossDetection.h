// Measurement of the 32 crosses of the printed field-check target in a full corrected image
// (1600 x 1500 at 19.68504 pixels per millimetre, the 70 mm target centred). Each cross is
// searched in a 100 x 100 window around its expected position by normalised correlation with a
// 15 x 15 cross template; three corner crosses go into the caller's 360-byte analysis block.
#pragma once

#include "BDS_Image.h"

#ifdef __cplusplus
extern "C" {
#endif

// Results; Orisca's entry point adds -80000.
#define CROSSDETECTION_OK 0
#define CROSSDETECTION_ERR_NOT_FOUND (-1)  // a cross was not found, or unusable arguments

#define CROSSDETECTION_CROSS_COUNT 32
#define CROSSDETECTION_RESULT_SIZE 360
// Byte offsets of the corner pairs (x, y as little-endian 32-bit integers) in the block.
#define CROSSDETECTION_TOP_LEFT_OFFSET 332     // cross 0
#define CROSSDETECTION_TOP_RIGHT_OFFSET 340    // cross 4
#define CROSSDETECTION_BOTTOM_LEFT_OFFSET 348  // cross 27

typedef struct CrossDetection_Point {
  int m_x;
  int m_y;
} CrossDetection_Point;

// A search window: first column and row, width and height (width or height below the
// template's 15 when the window leaves too little of the image).
typedef struct CrossDetection_Window {
  int m_x;
  int m_y;
  int m_width;
  int m_height;
} CrossDetection_Window;

// Measures the crosses and writes the whole 360-byte block of io_result at once: the corner
// crosses measured so far at their offsets, every other byte 0. i_unusedFlag and i_unusedMode
// are not used. 0 when all 32 crosses were found, else -1 (all zeros without pixels or with
// an empty image); -1 without writing when the block is missing or shorter than 360 bytes.
int CrossDetection_Analyse(const unsigned char* i_pixels, int i_width, int i_height,
                           unsigned char* i_unusedFlag, BDS_Buffer* io_result, int i_unusedMode);

// Measures crosses 0 to 31 in order and stops at the first one whose best correlation is not
// above 0.9. o_found receives the measured positions; *o_foundCount how many were found.
void CrossDetection_MeasureAll(const unsigned char* i_pixels, int i_width, int i_height,
                               CrossDetection_Point o_found[CROSSDETECTION_CROSS_COUNT],
                               int* o_foundCount);

// Expected centre of cross i_cross (0 to 31) in image pixels, single precision.
void CrossDetection_ExpectedPosition(int i_cross, float* o_x, float* o_y);

// The window searched around the rounded position (i_x, i_y), clipped to column i_width - 1 and
// row i_height - 1 as limits (the last column and row are never searched).
CrossDetection_Window CrossDetection_SearchWindow(int i_x, int i_y, int i_width, int i_height);

// Best normalised correlation (first highest, rows outer) of the template over the window of an
// image with row step i_step; *o_best is the template's top-left corner relative to the
// window. -1 when the template does not fit in the window. A black patch correlates 0.
double CrossDetection_Correlate(const unsigned char* i_pixels, int i_step,
                                CrossDetection_Window i_window, CrossDetection_Point* o_best);

const char* CrossDetection_GetVersion(void);

// i_x to the power i_n by repeated squaring; x^0 is 1, a negative power the reciprocal. Nothing
// in the detection uses them.
double CrossDetection_PowerUnsigned(double i_x, unsigned int i_n);
double CrossDetection_Power(double i_x, int i_n);

#ifdef __cplusplus
}
#endif
