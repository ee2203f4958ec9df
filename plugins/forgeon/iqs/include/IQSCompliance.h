// Measurement of a scanner's image of the printed image-quality target: grey levels and noise of
// uniform patches, bar contrast in 36 places and the imaging geometry. Regions are defined in
// output (corrected) coordinates and located in the raw image through the GeometryModel.
#pragma once

#include "BDS_Image.h"

#ifdef __cplusplus
extern "C" {
#endif

#define IQS_ANALYSIS_RESULT_SIZE 360
#define IQS_MODULATION_COUNT 36

// Little-endian offsets of BDS_AnalysisResult.
#define IQS_OFF_CENTRE_OFFSET_X 16
#define IQS_OFF_CENTRE_OFFSET_Y 24
#define IQS_OFF_ROTATION 32
#define IQS_OFF_SCALE_BOTTOM 40
#define IQS_OFF_SCALE_TOP 48
#define IQS_OFF_SCALE_VERTICAL 56
#define IQS_OFF_KEYSTONE 64
#define IQS_OFF_SCALE_HORIZONTAL 72
#define IQS_OFF_ANGLE_LEFT 80
#define IQS_OFF_ANGLE_RIGHT 88
#define IQS_OFF_RESOLUTION_TOP 96
#define IQS_OFF_RESOLUTION_BOTTOM 104
#define IQS_OFF_RESOLUTION_HORIZONTAL 112
#define IQS_OFF_RESOLUTION_VERTICAL 120
#define IQS_OFF_ANGLE_RATIO 128
#define IQS_OFF_DARK_MEAN 136
#define IQS_OFF_DARK_MAX 140
#define IQS_OFF_DARK_VARIANCE 144
#define IQS_OFF_DARK_MEAN_SPREAD 148
#define IQS_OFF_LIGHT_MEAN 152
#define IQS_OFF_LIGHT_MAX 156
#define IQS_OFF_LIGHT_VARIANCE 160
#define IQS_OFF_LIGHT_SATURATION 164
#define IQS_OFF_LIGHT_MEAN_SPREAD 168
#define IQS_OFF_REFERENCE_LIGHT 172
#define IQS_OFF_REFERENCE_DARK 176
#define IQS_OFF_MODULATION 180
#define IQS_OFF_DARK_COLUMN_IMBALANCE 324
#define IQS_OFF_LIGHT_COLUMN_IMBALANCE 328

#define IQS_PATCH_LIGHT 1  // counts pixels at 255
#define IQS_PATCH_DARK 2   // counts pixels at 0

#define IQS_ERR_EMPTY (-1)
#define IQS_ERR_NO_ROWS (-2)
#define IQS_ERR_EQUAL_REFERENCE (-3)
#define IQS_ERR_BLACK_LINE (-4)

// A region of the raw image. A negative width or height measures no pixel; a region partly
// outside the image is measured on its part inside.
typedef struct IQS_Region {
  int x;
  int y;
  int w;
  int h;
} IQS_Region;

typedef struct IQS_PatchStats {
  float m_mean;
  int m_min;
  int m_max;
  float m_variance;
  float m_percentage;  // of pixels at 255 (light) or 0 (dark)
  float m_columnImbalance;
} IQS_PatchStats;

// Writes the 360-byte result into o_result->m_data (which must hold that much); returns 0.
// With i_marking nonzero every measured region gets marks at its corners in the image.
int IQS_MeasureTarget(unsigned char* io_pixels, unsigned int i_width, unsigned int i_height,
                      const BDS_Buffer* i_model, BDS_Buffer* o_result, int i_marking);
const char* IQS_GetVersion(void);

// Raw position of the output point ((int)(x + 0.5), (int)(y + 0.5)), offsets not folded.
void IQS_MapPoint(double i_x, double i_y, double i_cx, double i_cy, const BDS_Buffer* i_model,
                  double* o_x, double* o_y);

// Region measurements on an image of row step i_step and i_height rows. PatchStatistics
// narrows io_region to an even x and width for the column imbalance.
int IQS_PatchStatistics(const unsigned char* i_pixels, int i_step, int i_height,
                        IQS_Region* io_region, int i_kind, IQS_PatchStats* o_stats);
// Mean contrast of the rows (columns) in percent of the reference contrast (a - b) / (a + b).
int IQS_RowModulation(const unsigned char* i_pixels, int i_step, int i_height,
                      const IQS_Region* i_region, float i_a, float i_b, float* o_result);
int IQS_ColumnModulation(const unsigned char* i_pixels, int i_step, int i_height,
                         const IQS_Region* i_region, float i_a, float i_b, float* o_result);
// Means of the row maxima and of the row minima.
int IQS_RowExtremes(const unsigned char* i_pixels, int i_step, int i_height,
                    const IQS_Region* i_region, float* o_light, float* o_dark);
// Black disc with a white cross on each corner; -1 at the first corner within 9 pixels of the
// image border.
int IQS_MarkRegion(unsigned char* io_pixels, int i_width, int i_height, const IQS_Region* i_region);

#ifdef __cplusplus
}
#endif
