// Correction of one raw frame: one remap at full, half or quarter scale, or a half-scale remap
// followed by a resize for the other reduction factors.
#include "GeometryLib.h"
#include "qmx_memory.h"
#include "qmx_warp.h"

namespace {

// Applies the maps held by a built corrector to a raw frame with cubic interpolation. CorrectImage
// checks the sizes, picks the maps by reduction factor and sends every case through RemapWith.
// Factors 1, 2 and 4 write straight to the output, while other factors go through a temporary
// half-scale image. The raw width doubles as the row step, so raw rows must be packed without
// padding.
IppStatus RemapWith(const BDS_Image* i_raw, const float* i_xMap, const float* i_yMap, int i_mapStep,
                    Ipp8u* o_dst, int i_dstStep, IppiSize i_dstSize) {
  const int l_rw = (int)i_raw->m_width;
  const int l_rh = (int)i_raw->m_height;
  const IppiSize l_srcSize = {l_rw, l_rh};
  const IppiRect l_srcRoi = {0, 0, l_rw, l_rh};
  return ippiRemap_8u_C1R(i_raw->m_imageData, l_srcSize, l_rw, l_srcRoi, i_xMap, i_mapStep, i_yMap,
                          i_mapStep, o_dst, i_dstStep, i_dstSize, IPPI_INTER_CUBIC);
}

}  // namespace

int GeometryLib_CorrectImage(GeometryCorrector** io_corrector, const BDS_Image* i_raw,
                             unsigned int i_factor, BDS_Image* io_output) {
  if (io_corrector == nullptr || *io_corrector == nullptr || !(*io_corrector)->m_built ||
      i_raw == nullptr || i_raw->m_imageData == nullptr || io_output == nullptr ||
      io_output->m_imageData == nullptr || i_factor == 0)
    return GEOMETRY_ERR_ARGUMENT;
  const GeometryCorrector* l_c = *io_corrector;
  // The map coordinates are relative to the raw area given to BuildMaps, so the frame must have
  // exactly that size.
  if (i_raw->m_width != l_c->m_rawArea[2] || i_raw->m_height != l_c->m_rawArea[3])
    return GEOMETRY_ERR_SIZE;

  const unsigned l_W = l_c->m_outputArea[2];
  const unsigned l_H = l_c->m_outputArea[3];
  const int l_dw = (int)(l_W / i_factor);
  const int l_dh = (int)(l_H / i_factor);
  // The incoming width and height serve only as a capacity in pixels; the shape may differ because
  // the rows are written packed with step l_dw.
  if ((uint64_t)l_dw * (uint64_t)l_dh >
      (uint64_t)io_output->m_width * (uint64_t)io_output->m_height)
    return GEOMETRY_ERR_SIZE;
  // The capacity is overwritten here, so a caller that reuses the image for a larger result must
  // set its size again first.
  io_output->m_width = (uint32_t)l_dw;
  io_output->m_height = (uint32_t)l_dh;
  const IppiSize l_dstSize = {l_dw, l_dh};

  IppStatus l_status;
  if (i_factor == 1) {
    l_status = RemapWith(i_raw, l_c->m_xMap, l_c->m_yMap, l_c->m_fullStep, io_output->m_imageData,
                         l_dw, l_dstSize);
  } else if (i_factor == 2) {
    l_status = RemapWith(i_raw, l_c->m_halfXMap, l_c->m_halfYMap, l_c->m_halfStep,
                         io_output->m_imageData, l_dw, l_dstSize);
  } else if (i_factor == 4) {
    l_status = RemapWith(i_raw, l_c->m_quarterXMap, l_c->m_quarterYMap, l_c->m_quarterStep,
                         io_output->m_imageData, l_dw, l_dstSize);
  } else {
    const IppiSize l_halfSize = {(int)(l_W / 2), (int)(l_H / 2)};
    int l_tmpStep = 0;
    Ipp8u* l_tmp = ippiMalloc_8u_C1(l_halfSize.width, l_halfSize.height, &l_tmpStep);
    if (l_tmp == nullptr) return GEOMETRY_ERR_RESOURCE;
    l_status = RemapWith(i_raw, l_c->m_halfXMap, l_c->m_halfYMap, l_c->m_halfStep, l_tmp, l_tmpStep,
                         l_halfSize);
    if (l_status == ippStsNoErr) {
      const IppiRect l_roi = {0, 0, l_halfSize.width, l_halfSize.height};
      // The resize starts from the half-scale image, hence 2 / factor. For a 24 x 20 output and
      // factor 3, the 12 x 10 intermediate is scaled by 2/3 into 8 x 6.
      const double l_scale = 2.0 / (double)i_factor;
      l_status = ippiResize_8u_C1R(l_tmp, l_halfSize, l_tmpStep, l_roi, io_output->m_imageData,
                                   l_dw, l_dstSize, l_scale, l_scale, IPPI_INTER_CUBIC);
    }
    ippiFree(l_tmp);
  }
  return l_status == ippStsNoErr ? GEOMETRY_OK : GEOMETRY_ERR_RESOURCE;
}
