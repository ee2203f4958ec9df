// Steps of the frame segmentation after labelling, shared by DTPR_SegmentFrame's files.
#pragma once

#include "DTPR_Segmentation.h"

// Candidates of one frame, left to right, with their boxes (label-image coordinates until
// DTPR_ScaleBoxesToQuarter).
typedef struct DTPR_Candidates {
  DTPR_Region m_items[DTPR_MAX_CANDIDATES];
  int m_count;
  int m_kept;                           // candidates that keep a positive score
  int m_position[DTPR_MAX_CANDIDATES];  // finger position a kept candidate is placed on, else -1
} DTPR_Candidates;

// A label image with its labels joined by the merges: pixels of label l belong to the region
// of label m_join[l].
typedef struct DTPR_LabelView {
  const uint16_t* m_labels;
  const int* m_join;
  int m_labelCount;
  int m_rows;
  int m_cols;
} DTPR_LabelView;

// Merges regions that lie one above the other and prunes small or flat ones (sorted by size).
void DTPR_MergeRegions(DTPR_Region* io_regions, int i_count, int* io_join);

// Takes up to 10 regions from the largest, keeps those of more than 100 pixels, orders them
// left to right and scores each on the quarter image; returns the rejected count.
int DTPR_PickCandidates(const DTPR_Region* i_regions, int i_count, const unsigned char* i_quarter,
                        int i_rows, int i_cols, DTPR_Candidates* o_candidates);

// Found, kept and not-finger values, the frame score of a frame without fingers, and the
// placement of the kept candidates on the four finger positions.
void DTPR_CountAndPlace(DTPR_Context* io_context, DTPR_Candidates* io_candidates, int i_cols,
                        int* io_frameScore);

// Candidate boxes from label-image to quarter-image coordinates.
void DTPR_ScaleBoxesToQuarter(DTPR_Candidates* io_candidates, int i_rows, int i_cols,
                              int i_labelRows, int i_labelCols);

// Placement indicators of the kept candidates (option set). 0, -2 or -5.
int DTPR_ComputeIndicators(DTPR_Context* io_context, const DTPR_Candidates* i_candidates,
                           const unsigned char* i_quarter, int i_rows, int i_cols,
                           const DTPR_LabelView* i_labels);

// Finger boxes of the kept candidates in the reduced output image.
void DTPR_SetFingerBoxes(DTPR_Context* io_context, const DTPR_Candidates* i_candidates, int i_rows,
                         int i_cols);
