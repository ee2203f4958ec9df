// GeometryLib: the scanner's point model and the per-pixel correction maps built from it.
// Results: 0 success, GEOMETRY_ERR_* on failure (callers add their own base).
#pragma once

#include <stdint.h>

#include "BDS_Image.h"

#ifdef __cplusplus
extern "C" {
#endif

#define GEOMETRY_OK 0
#define GEOMETRY_ERR_ARGUMENT (-1)
#define GEOMETRY_ERR_RESOURCE (-2)
#define GEOMETRY_ERR_MAPS_STATE (-4)
#define GEOMETRY_ERR_SIZE (-5)

// Serialised size of a GeometryModel (record 1 of the calibration block).
#define GEOMETRY_MODEL_SIZE 104

// Maps a point of the corrected image (output coordinates) to the raw sensor point that shows
// it: the homography H (row-major, output to raw before the radial term), then the radial factor
// 1 + k1 r2 + k2 r2^2 about the raw centre, r2 in pixels squared times 1e-6, then the offsets.
// Serialised little-endian in this field order, 104 bytes (GeometryLib_PackModel).
typedef struct GeometryModel {
  double H[9];
  double k1;
  double k2;
  int32_t offsetX;
  int32_t offsetY;
  uint32_t rawWidth;
  uint32_t rawHeight;
} GeometryModel;

// Correction maps for one raw area and one output area, at full, half and quarter scale. Each
// map entry is a raw-area coordinate (x map: column, y map: row) of the full-resolution raw
// image; the reduced maps hold the entry of the last pixel of each 2 x 2 or 4 x 4 output block.
typedef struct GeometryCorrector {
  uint16_t m_rawArea[4];     // x, y, width, height in the model's raw frame
  uint16_t m_outputArea[4];  // x, y, width, height in output coordinates
  float* m_xMap;
  float* m_yMap;
  float* m_halfXMap;
  float* m_halfYMap;
  float* m_quarterXMap;
  float* m_quarterYMap;
  int m_fullStep;  // row step in bytes, shared by the two maps of one scale
  int m_halfStep;
  int m_quarterStep;
  int m_built;
  // For the half and quarter maps: per raw-area row, the columns [begin, end) that the cubic
  // taps of the map's points read (begin = end: none). Built with the maps.
  int32_t* m_halfReadSpans;
  int32_t* m_quarterReadSpans;
} GeometryCorrector;

// Model record <-> its 104 little-endian bytes.
void GeometryLib_PackModel(const GeometryModel* i_model, unsigned char* o_bytes);
void GeometryLib_UnpackModel(const unsigned char* i_bytes, GeometryModel* o_model);

// Corrector life cycle.
int GeometryLib_Create(GeometryCorrector** o_corrector);
// Frees the maps and the object; the caller's pointer is left as it was.
int GeometryLib_Destroy(GeometryCorrector** io_corrector);
// i_model->m_data holds the 104 model bytes. -1 null pointer, -4 already built, -2 allocation.
int GeometryLib_BuildMaps(GeometryCorrector** io_corrector, const BDS_Buffer* i_model,
                          const uint16_t i_rawArea[4], const uint16_t i_outputArea[4]);
int GeometryLib_ReleaseMaps(GeometryCorrector** io_corrector);
// Corrects i_raw (exactly the raw area's size) into io_output at 1/i_factor of the output area;
// io_output's width x height must hold the result and are set to its size.
int GeometryLib_CorrectImage(GeometryCorrector** io_corrector, const BDS_Image* i_raw,
                             unsigned int i_factor, BDS_Image* io_output);
int GeometryLib_GetParameters(GeometryCorrector** io_corrector, uint16_t o_rawArea[4],
                              uint16_t o_outputArea[4]);
// The raw pixels that GeometryLib_CorrectImage reads at i_factor: two values a raw row, the
// columns [begin, end) of that row that it reads. Null when it reads the whole raw image
// (factor 1), no maps are built, or i_factor is 0.
const int32_t* GeometryLib_ReadSpans(GeometryCorrector* const* i_corrector, unsigned int i_factor);

// Point operations (no result). ProjectPoint/MapPoint: homography then radial step about
// (i_cx, i_cy), offsets not folded.
void GeometryLib_MapPoint(int i_u, int i_v, double i_cx, double i_cy, const GeometryModel* i_model,
                          double* o_x, double* o_y);
void GeometryLib_ProjectPoint(int i_u, int i_v, double i_cx, double i_cy,
                              const GeometryModel* i_model, double* o_x, double* o_y);
// Projective step alone; only H is read. No guard against a zero denominator.
void GeometryLib_ApplyHomography(const GeometryModel* i_model, double i_u, double i_v, double* o_x,
                                 double* o_y);
// o_folded maps to (raw x + offsetX, raw y + offsetY); its offsets and raw size are copied as
// they are (the raw size is not written).
void GeometryLib_FoldOffsets(const GeometryModel* i_model, GeometryModel* o_folded);
// o_R maps (u, v) as i_H maps (u - a, v - b).
void GeometryLib_ShiftInput(const double i_H[9], double i_a, double i_b, double o_R[9]);
// o_R's mapped point is i_H's scaled by (sx, sy) about (cx, cy).
void GeometryLib_ScaleAbout(const double i_H[9], double i_sx, double i_sy, double i_cx, double i_cy,
                            double o_R[9]);
void GeometryLib_GetOffsets(const GeometryModel* i_model, int* o_offsetX, int* o_offsetY);

// Raw bounding box of the border of the output rectangle (x, y, w, h) under the folded model,
// centre at the integer halves of the model's raw size; starts from (rawWidth, 0, rawHeight, 0).
void GeometryLib_MapBorder(const BDS_Buffer* i_model, uint32_t i_rawWidth, uint32_t i_rawHeight,
                           int i_x, int i_y, int i_w, int i_h, int* o_minX, int* o_maxX,
                           int* o_minY, int* o_maxY);
// Raw rectangle (x, y, width, height) that the output rectangle i_rect covers, clipped to the
// raw image i_rawSize (width, height). -1 on a null pointer.
int GeometryLib_GetROI(const BDS_Buffer* i_model, const uint32_t i_rawSize[2],
                       const uint16_t i_rect[4], int16_t o_roi[4]);

// "GeometryLib v1.3"
const char* GeometryLib_GetVersion(void);

// Interpolation helpers.
double GeometryLib_Bilinear(double i_a, double i_b, double i_c, double i_d, double i_fx,
                            double i_fy);
double GeometryLib_Power(double i_x, int i_e);
// i_y: values at (0,0), (1,0), (0,1), (1,1), then d/dt, d/du and d2/dtdu at the same corners.
double GeometryLib_Bicubic(const double i_y[16], double i_t, double i_u);
extern const int GeometryLib_BicubicWeights[16][16];
// (x, y) * (1 + k0 (x^2 + k1 y^2)).
void GeometryLib_ApplyRadialAspect(double i_k0, double i_k1, double i_x, double i_y, double* o_x,
                                   double* o_y);

#ifdef __cplusplus
}
#endif
