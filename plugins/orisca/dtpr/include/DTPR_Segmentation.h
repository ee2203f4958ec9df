// Segmentation of one detection frame (quarter of the output size) into finger regions, and the
// primitives it is built from. Fingers are dark on a bright background; 255 is the background
// that the geometry correction leaves outside the sensor.
#pragma once

#include <stdint.h>

#include "DTPR_Context.h"

#define DTPR_MAX_CANDIDATES 10

// One labelled region; label-image coordinates, means in integer division. A pixel count of 0
// marks a discarded region.
typedef struct DTPR_Region {
  int m_label;
  int m_pixels;
  int m_minCol;
  int m_minRow;
  int m_maxCol;
  int m_maxRow;
  int m_meanCol;
  int m_meanRow;
  int m_score;  // finger score of a candidate, 0 to 100
} DTPR_Region;

#ifdef __cplusplus
extern "C" {
#endif

// Scores the frame, labels its finger regions into o_mask (label image: columns / 2 x rows / 2)
// and writes scores, centres, boxes, counts and indicators into io_context. The mask and label
// count stay untouched when the frame score says there is no finger.
int DTPR_SegmentFrame(const unsigned char* i_image, int i_rows, int i_cols,
                      DTPR_Context* io_context, int* o_frameScore, unsigned char* o_mask,
                      int* o_labelCount, int* o_rejected);

// Contrast score of an image: low when dark objects lie on it, 1100 with fewer than 50 grey
// levels. 0 or -2.
int DTPR_ContrastScore(const unsigned char* i_image, int i_cols, int i_rows, int* o_score);

// Number of distinct values; *o_darkest is the smallest one, 255 with fewer than two values.
int DTPR_CountGreyLevels(const unsigned char* i_image, int i_cols, int i_rows, int* o_darkest);

// Pixels below i_threshold become 255 (finger), the others 0.
int DTPR_Threshold(const unsigned char* i_image, int i_rows, int i_cols, int i_threshold,
                   unsigned char* o_binary);

// 8-connected labelling of the pixels above 250: background 0, regions numbered 1, 2, ... in
// the raster order of their first pixel. Returns the number of labels with the background, or
// -2.
int DTPR_Label(const unsigned char* i_binary, int i_rows, int i_cols, uint16_t* o_labels);

// Region records (one per label, the background's with 0 pixels) of a label image.
int DTPR_BuildRegions(const uint16_t* i_labels, int i_rows, int i_cols, int i_labelCount,
                      DTPR_Region* o_regions);

// Sorts by pixel count, largest first (stable).
void DTPR_SortBySize(DTPR_Region* io_regions, int i_count);

#ifdef __cplusplus
}
#endif
