// Raw bounding box of an output rectangle, and the region of interest built from it.
#include <limits.h>

#include "GeometryLib.h"

namespace {

// A model read from a scanner may map points anywhere: conversions saturate at the int range
// rather than overflow.
int ToInt(double i_v) {
  if (i_v <= (double)INT_MIN) return INT_MIN;
  if (i_v >= (double)INT_MAX) return INT_MAX;
  return (int)i_v;
}

// Rounds down; a negative whole number becomes one less, as the stored boxes always had it.
int LowerBound(double i_v) { return i_v < 0.0 ? ToInt(i_v - 1.0) : ToInt(i_v); }

void Extend(double i_v, int* io_min, int* io_max) {
  if (i_v < (double)*io_min) *io_min = LowerBound(i_v);
  if (i_v > (double)*io_max) *io_max = ToInt(i_v) == INT_MAX ? INT_MAX : ToInt(i_v) + 1;
}

}  // namespace

void GeometryLib_MapBorder(const BDS_Buffer* i_model, uint32_t i_rawWidth, uint32_t i_rawHeight,
                           int i_x, int i_y, int i_w, int i_h, int* o_minX, int* o_maxX,
                           int* o_minY, int* o_maxY) {
  GeometryModel l_stored, l_model;
  GeometryLib_UnpackModel(i_model->m_data, &l_stored);
  const double l_cx = (double)(l_stored.rawWidth / 2);
  const double l_cy = (double)(l_stored.rawHeight / 2);
  GeometryLib_FoldOffsets(&l_stored, &l_model);

  int l_minX = (int)i_rawWidth, l_maxX = 0, l_minY = (int)i_rawHeight, l_maxY = 0;
  auto l_visit = [&](int i_u, int i_v) {
    double l_px, l_py;
    GeometryLib_ProjectPoint(i_u, i_v, l_cx, l_cy, &l_model, &l_px, &l_py);
    Extend(l_px, &l_minX, &l_maxX);
    Extend(l_py, &l_minY, &l_maxY);
  };
  for (int l_r = i_y; l_r < i_y + i_h; ++l_r) {
    l_visit(i_x, l_r);
    l_visit(i_x + i_w, l_r);
  }
  for (int l_c = i_x; l_c < i_x + i_w; ++l_c) {
    l_visit(l_c, i_y);
    l_visit(l_c, i_y + i_h);
  }
  *o_minX = l_minX;
  *o_maxX = l_maxX;
  *o_minY = l_minY;
  *o_maxY = l_maxY;
}

int GeometryLib_GetROI(const BDS_Buffer* i_model, const uint32_t i_rawSize[2],
                       const uint16_t i_rect[4], int16_t o_roi[4]) {
  if (i_model == nullptr || i_model->m_data == nullptr || i_rawSize == nullptr ||
      i_rect == nullptr || o_roi == nullptr)
    return GEOMETRY_ERR_ARGUMENT;
  int l_minX, l_maxX, l_minY, l_maxY;
  GeometryLib_MapBorder(i_model, i_rawSize[0], i_rawSize[1], i_rect[0], i_rect[1], i_rect[2],
                        i_rect[3], &l_minX, &l_maxX, &l_minY, &l_maxY);
  const int64_t l_x = l_minX > 0 ? l_minX : 0;
  const int64_t l_y = l_minY > 0 ? l_minY : 0;
  // The extent counts from the unclamped minimum, so a box that starts outside keeps its full
  // size from 0; it is then capped so that the rectangle ends inside the raw image.
  uint32_t l_width = (uint32_t)((int64_t)l_maxX - l_minX + 1);
  uint32_t l_height = (uint32_t)((int64_t)l_maxY - l_minY + 1);
  if (l_width > i_rawSize[0]) l_width = i_rawSize[0];
  if (l_height > i_rawSize[1]) l_height = i_rawSize[1];
  const int64_t l_roomX = (int64_t)i_rawSize[0] - l_x;
  const int64_t l_roomY = (int64_t)i_rawSize[1] - l_y;
  if ((int64_t)l_width > l_roomX) l_width = (uint32_t)(l_roomX > 0 ? l_roomX : 0);
  if ((int64_t)l_height > l_roomY) l_height = (uint32_t)(l_roomY > 0 ? l_roomY : 0);
  o_roi[0] = (int16_t)l_x;
  o_roi[1] = (int16_t)l_y;
  o_roi[2] = (int16_t)l_width;
  o_roi[3] = (int16_t)l_height;
  return GEOMETRY_OK;
}
