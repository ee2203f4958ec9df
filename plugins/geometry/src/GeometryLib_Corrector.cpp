// Corrector life cycle and the construction of its full, half and quarter maps.
#include <stdlib.h>
#include <string.h>

#include "GeometryLib.h"
#include "qmx_memory.h"

namespace {

// Owns the lookup maps that tell, for each output pixel, which raw position to sample. BuildMaps
// projects every output pixel through the model once, fills the full map and copies some of its
// points into the half and quarter maps, then derives from those the raw columns each row needs.
// The m_built flag is set last and gates the functions that use the maps. A built corrector must
// go through ReleaseMaps before it is built again; FreeMaps nulls what it frees, so a failed build
// can be followed by another build or by Destroy.
void FreeMaps(GeometryCorrector* io_c) {
  float** l_maps[6] = {&io_c->m_xMap,     &io_c->m_yMap,        &io_c->m_halfXMap,
                       &io_c->m_halfYMap, &io_c->m_quarterXMap, &io_c->m_quarterYMap};
  for (float** l_map : l_maps) {
    ippiFree(*l_map);
    *l_map = nullptr;
  }
  free(io_c->m_halfReadSpans);
  free(io_c->m_quarterReadSpans);
  io_c->m_halfReadSpans = io_c->m_quarterReadSpans = nullptr;
}

// Per raw row the columns that the cubic taps of a map's points read: for a point (x, y) of the
// raw area, columns trunc(x) - 1 .. trunc(x) + 2 of rows trunc(y) - 1 .. trunc(y) + 2, clamped to
// the area as the remap clamps them.
int32_t* ReadSpans(const float* i_xMap, const float* i_yMap, int i_step, int i_w, int i_h,
                   int i_rawW, int i_rawH) {
  // Two entries per raw row, first column and one past the last. At least one row is allocated, so
  // a null result means that memory ran out.
  int32_t* l_spans = (int32_t*)malloc(2 * sizeof(int32_t) * (size_t)(i_rawH > 0 ? i_rawH : 1));
  if (l_spans == nullptr) return nullptr;
  for (int l_r = 0; l_r < i_rawH; ++l_r) {
    // The inverted start (i_rawW, 0) lets the first point that touches a row set both ends.
    l_spans[2 * l_r] = i_rawW;
    l_spans[2 * l_r + 1] = 0;
  }
  auto l_clamp = [](int i_v, int i_hi) { return i_v < 0 ? 0 : (i_v > i_hi ? i_hi : i_v); };
  for (int l_i = 0; l_i < i_h; ++l_i) {
    // Steps are in bytes, so the row address is computed on a byte pointer.
    const float* l_xs = (const float*)((const unsigned char*)i_xMap + (size_t)i_step * (size_t)l_i);
    const float* l_ys = (const float*)((const unsigned char*)i_yMap + (size_t)i_step * (size_t)l_i);
    for (int l_j = 0; l_j < i_w; ++l_j) {
      const float l_x = l_xs[l_j], l_y = l_ys[l_j];
      // Written as a negated test so that NaN coordinates, which fail every comparison, are
      // skipped too.
      if (!(l_x >= 0.0f && l_y >= 0.0f && l_x <= (float)(i_rawW - 1) && l_y <= (float)(i_rawH - 1)))
        continue;  // the remap leaves such a point alone
      const int l_ix = (int)l_x, l_iy = (int)l_y;
      // The end is exclusive. With a raw width of 64, x = 1.5 reads columns 0 to 3 and gives the
      // span 0 to 4; x = 62 reaches for column 64, is clamped to 63 and ends at 64.
      const int l_x0 = l_clamp(l_ix - 1, i_rawW - 1), l_x1 = l_clamp(l_ix + 2, i_rawW - 1) + 1;
      for (int l_r = l_clamp(l_iy - 1, i_rawH - 1); l_r <= l_clamp(l_iy + 2, i_rawH - 1); ++l_r) {
        if (l_x0 < l_spans[2 * l_r]) l_spans[2 * l_r] = l_x0;
        if (l_x1 > l_spans[2 * l_r + 1]) l_spans[2 * l_r + 1] = l_x1;
      }
    }
  }
  // Rows that no point touched still hold the inverted start; they become the empty span 0, 0.
  for (int l_r = 0; l_r < i_rawH; ++l_r)
    if (l_spans[2 * l_r] >= l_spans[2 * l_r + 1]) l_spans[2 * l_r] = l_spans[2 * l_r + 1] = 0;
  return l_spans;
}

// Keeps a raw-area coordinate one pixel away from the border, as the remap expects.
double ClampToArea(double i_v, unsigned i_size) {
  // NaN fails both tests and comes back unchanged, which is why ReadSpans has to filter it.
  if (i_v < 1.0) return 1.0;
  if (i_v >= (double)i_size - 1.0) return (double)i_size - 2.0;
  return i_v;
}

// The step is in bytes and may include padding, so rows must not be indexed as i_row * width.
float* MapRow(float* i_map, int i_step, int i_row) {
  return (float*)((unsigned char*)i_map + (size_t)i_step * (size_t)i_row);
}

}  // namespace

int GeometryLib_Create(GeometryCorrector** o_corrector) {
  if (o_corrector == nullptr) return GEOMETRY_ERR_ARGUMENT;
  // Zeroed memory gives null maps and a clear m_built, the state that BuildMaps and Destroy expect
  // of a new corrector.
  GeometryCorrector* l_c = (GeometryCorrector*)calloc(1, sizeof(GeometryCorrector));
  if (l_c == nullptr) return GEOMETRY_ERR_RESOURCE;
  *o_corrector = l_c;
  return GEOMETRY_OK;
}

// Accepts a corrector in any state: new, built, released or left by a failed build.
int GeometryLib_Destroy(GeometryCorrector** io_corrector) {
  if (io_corrector == nullptr || *io_corrector == nullptr) return GEOMETRY_ERR_ARGUMENT;
  FreeMaps(*io_corrector);
  free(*io_corrector);
  return GEOMETRY_OK;
}

// Drops the maps but keeps the object, which can then be built for other areas. A corrector that
// is not built gives GEOMETRY_ERR_MAPS_STATE.
int GeometryLib_ReleaseMaps(GeometryCorrector** io_corrector) {
  if (io_corrector == nullptr || *io_corrector == nullptr) return GEOMETRY_ERR_ARGUMENT;
  GeometryCorrector* l_c = *io_corrector;
  if (!l_c->m_built) return GEOMETRY_ERR_MAPS_STATE;
  l_c->m_built = 0;
  FreeMaps(l_c);
  return GEOMETRY_OK;
}

// Refuses a corrector that is not built, because BuildMaps stores the areas before it knows
// whether it will succeed.
int GeometryLib_GetParameters(GeometryCorrector** io_corrector, uint16_t o_rawArea[4],
                              uint16_t o_outputArea[4]) {
  if (io_corrector == nullptr || *io_corrector == nullptr || o_rawArea == nullptr ||
      o_outputArea == nullptr || !(*io_corrector)->m_built)
    return GEOMETRY_ERR_ARGUMENT;
  memcpy(o_rawArea, (*io_corrector)->m_rawArea, sizeof((*io_corrector)->m_rawArea));
  memcpy(o_outputArea, (*io_corrector)->m_outputArea, sizeof((*io_corrector)->m_outputArea));
  return GEOMETRY_OK;
}

// Both areas are x, y, width, height. On failure m_built stays 0, and whatever was allocated waits
// for the next build or Destroy.
int GeometryLib_BuildMaps(GeometryCorrector** io_corrector, const BDS_Buffer* i_model,
                          const uint16_t i_rawArea[4], const uint16_t i_outputArea[4]) {
  if (io_corrector == nullptr || *io_corrector == nullptr || i_model == nullptr ||
      i_model->m_data == nullptr || i_rawArea == nullptr || i_outputArea == nullptr)
    return GEOMETRY_ERR_ARGUMENT;
  GeometryCorrector* l_c = *io_corrector;
  if (l_c->m_built) return GEOMETRY_ERR_MAPS_STATE;
  memcpy(l_c->m_rawArea, i_rawArea, sizeof(l_c->m_rawArea));
  memcpy(l_c->m_outputArea, i_outputArea, sizeof(l_c->m_outputArea));

  const int l_W = i_outputArea[2];
  const int l_H = i_outputArea[3];
  // Allocation order matters only for which maps exist after a failure; Destroy frees them.
  struct {
    float** m_map;
    int m_w, m_h;
    int* m_step;
  } l_alloc[6] = {{&l_c->m_xMap, l_W, l_H, &l_c->m_fullStep},
                  {&l_c->m_yMap, l_W, l_H, &l_c->m_fullStep},
                  {&l_c->m_halfXMap, l_W / 2, l_H / 2, &l_c->m_halfStep},
                  {&l_c->m_halfYMap, l_W / 2, l_H / 2, &l_c->m_halfStep},
                  {&l_c->m_quarterXMap, l_W / 4, l_H / 4, &l_c->m_quarterStep},
                  {&l_c->m_quarterYMap, l_W / 4, l_H / 4, &l_c->m_quarterStep}};
  FreeMaps(l_c);  // what an earlier failed build left
  // The x and y maps of one scale share a step field, so both must be allocated with the same
  // size.
  for (auto& l_a : l_alloc) {
    *l_a.m_map = ippiMalloc_32f_C1(l_a.m_w, l_a.m_h, l_a.m_step);
    if (*l_a.m_map == nullptr) return GEOMETRY_ERR_RESOURCE;
  }

  GeometryModel l_stored, l_model;
  GeometryLib_UnpackModel(i_model->m_data, &l_stored);
  // The raw size is read from l_stored because FoldOffsets does not copy it into l_model.
  // Multiplying by 0.5 keeps the half pixel: a width of 65 gives 32.5.
  const double l_cx = (double)l_stored.rawWidth * 0.5;
  const double l_cy = (double)l_stored.rawHeight * 0.5;
  GeometryLib_FoldOffsets(&l_stored, &l_model);

  const double l_rawX = i_rawArea[0];
  const double l_rawY = i_rawArea[1];
  for (int l_i = 0; l_i < l_H; ++l_i) {
    float* l_xRow = MapRow(l_c->m_xMap, l_c->m_fullStep, l_i);
    float* l_yRow = MapRow(l_c->m_yMap, l_c->m_fullStep, l_i);
    // The reduced maps take the last point of each 2 x 2 or 4 x 4 cell. For a width of 24, columns
    // 3, 7 up to 23 fill quarter columns 0 to 5. An incomplete cell at the edge has no such point,
    // which matches the rounded-down map sizes.
    const bool l_halfRow = (l_i & 1) == 1;
    const bool l_quarterRow = (l_i & 3) == 3;
    for (int l_j = 0; l_j < l_W; ++l_j) {
      double l_x, l_y;
      GeometryLib_ProjectPoint(l_j + i_outputArea[0], l_i + i_outputArea[1], l_cx, l_cy, &l_model,
                               &l_x, &l_y);
      // Subtracting the origin makes the coordinates relative to the raw area, the frame that
      // CorrectImage receives.
      const float l_fx = (float)ClampToArea(l_x - l_rawX, i_rawArea[2]);
      const float l_fy = (float)ClampToArea(l_y - l_rawY, i_rawArea[3]);
      l_xRow[l_j] = l_fx;
      l_yRow[l_j] = l_fy;
      if (l_halfRow && (l_j & 1) == 1) {
        MapRow(l_c->m_halfXMap, l_c->m_halfStep, l_i / 2)[l_j / 2] = l_fx;
        MapRow(l_c->m_halfYMap, l_c->m_halfStep, l_i / 2)[l_j / 2] = l_fy;
      }
      if (l_quarterRow && (l_j & 3) == 3) {
        MapRow(l_c->m_quarterXMap, l_c->m_quarterStep, l_i / 4)[l_j / 4] = l_fx;
        MapRow(l_c->m_quarterYMap, l_c->m_quarterStep, l_i / 4)[l_j / 4] = l_fy;
      }
    }
  }
  const int l_rawW = i_rawArea[2], l_rawH = i_rawArea[3];
  // The spans are read from the finished maps, so this has to follow the loop.
  l_c->m_halfReadSpans = ReadSpans(l_c->m_halfXMap, l_c->m_halfYMap, l_c->m_halfStep, l_W / 2,
                                   l_H / 2, l_rawW, l_rawH);
  l_c->m_quarterReadSpans = ReadSpans(l_c->m_quarterXMap, l_c->m_quarterYMap, l_c->m_quarterStep,
                                      l_W / 4, l_H / 4, l_rawW, l_rawH);
  if (l_c->m_halfReadSpans == nullptr || l_c->m_quarterReadSpans == nullptr)
    return GEOMETRY_ERR_RESOURCE;
  l_c->m_built = 1;
  return GEOMETRY_OK;
}

// The result holds a start and an exclusive end column per raw row. It belongs to the corrector
// and is invalid after ReleaseMaps or Destroy. Factors 0 and 1 give null.
const int32_t* GeometryLib_ReadSpans(GeometryCorrector* const* i_corrector, unsigned int i_factor) {
  if (i_corrector == nullptr || *i_corrector == nullptr || !(*i_corrector)->m_built ||
      i_factor <= 1)
    return nullptr;
  // Factor 4 reads through the quarter maps; every other reduction through the half maps.
  return i_factor == 4 ? (*i_corrector)->m_quarterReadSpans : (*i_corrector)->m_halfReadSpans;
}
