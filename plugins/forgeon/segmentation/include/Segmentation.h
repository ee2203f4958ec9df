// Segmentation of 8-bit grey images (rows x cols, rows of cols bytes) into dark components.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// More seed pixels than this make Segment_RegionGrow give up.
#define SEGMENT_MAX_SEEDS 8192000
// Labels are signed 16-bit: at most 32766 provisional labels besides the background.
#define SEGMENT_MAX_LABELS 32767

#define SEGMENT_FLAG_CANDIDATE (-1)
#define SEGMENT_FLAG_REJECTED 0

// One record per label; record 0 describes the background.
typedef struct SegmentBlob {
  int m_area;
  int m_index;
  int m_flag;
  int m_minX;
  int m_yAtMinX;
  int m_xAtMinY;
  int m_minY;
  int m_centreX;  // (sum of x + area / 2) / area
  int m_centreY;
  int m_centreIndex;  // centreY * cols + centreX
  int m_maxX;
  int m_yAtMaxX;
  int m_xAtMaxY;
  int m_maxY;
  int m_width;
  int m_height;
  int m_sizeDifference;
  int m_topLeft[2];      // smallest x + y
  int m_topRight[2];     // largest x - y
  int m_bottomLeft[2];   // largest y - x
  int m_bottomRight[2];  // largest x + y
  double m_meanX;
  double m_meanY;
} SegmentBlob;

void Segment_Histogram(const unsigned char* i_pixels, int64_t i_count, int o_bins[256]);

// Threshold t minimising the summed scatter of the classes [0, t) and [t, 256); the smallest t
// wins a tie. 0 for no pixels.
int Segment_OtsuThreshold(const unsigned char* i_pixels, int64_t i_count);

// Mask (same size) of 0 where the image is darker than i_low, 255 elsewhere. i_high, the upper
// bound of a growth band, does not change the mask. 0 with an all-255 mask when there are
// SEGMENT_MAX_SEEDS seeds or more, else 1.
int Segment_RegionGrow(const unsigned char* i_image, unsigned char* o_mask, int i_rows, int i_cols,
                       int i_low, int i_high);

// 4-connected labelling of the pixels below i_threshold into o_labels (rows x cols); returns the
// number of labels, background included. Pixels that would need label 32767 stay background.
int Segment_LabelComponents(const unsigned char* i_image, int16_t* o_labels, int i_rows, int i_cols,
                            int i_threshold);

// Fills one record per label (o_blobs has i_labelCount entries).
void Segment_BlobStatistics(const int16_t* i_labels, SegmentBlob* o_blobs, int i_labelCount,
                            int i_rows, int i_cols);

#ifdef __cplusplus
}
#endif
