/*
 * Turns a raw image into a finished one in three steps: the flat field is applied to the raw
 * pixels in place, the geometry correction writes the output image from them, and the output is
 * then sharpened in place. The order matters because each step works on the pixels the one before
 * it left.
 */
#include "BDS_IcsEntryPoints.h"
#include "BDS_IcsSessionData.h"
#include "Deconvolution.h"
#include "GlobalUniformity.h"

// Sharpens an image in place (the filter keeps the source rows it still needs).
int BDS_IcsSharpen(BDS_Image* io_image) {
  int l_result = Deconvolution_Apply(io_image->m_imageData, io_image->m_imageData,
                                     static_cast<int>(io_image->m_width),
                                     static_cast<int>(io_image->m_height));
  return BDS_IcsResult(l_result, ICS_BASE_DECONVOLUTION);
}

const int32_t* BDS_IcsReadSpans(IcsSessionData& i_data, const BDS_Image& i_raw, int i_factor) {
  uint16_t l_raw[4], l_area[4];
  // The size test relies on the short circuit: l_raw is filled by GeometryLib_GetParameters and
  // compared only if that call returned 0. A null result is not an error; it makes
  // BDS_IcsFlatField correct the whole image, as happens for a factor below 2.
  if (i_factor < 2 || GeometryLib_GetParameters(&i_data.m_geometry, l_raw, l_area) != 0 ||
      i_raw.m_width != l_raw[2] || i_raw.m_height != l_raw[3])
    return nullptr;
  return GeometryLib_ReadSpans(&i_data.m_geometry, static_cast<unsigned>(i_factor));
}

int BDS_IcsFlatField(BDS_Image* io_raw, const int32_t* i_spans) {
  const int l_width = static_cast<int>(io_raw->m_width),
            l_height = static_cast<int>(io_raw->m_height);
  return BDS_IcsResult(
      i_spans
          ? GlobalUniformity_ApplySpans(io_raw->m_imageData, l_width, l_height, i_spans, 0)
          : GlobalUniformity_Apply(io_raw->m_imageData, io_raw->m_imageData, l_width, l_height, 1),
      ICS_BASE_UNIFORMITY);
}

// The raw image is overwritten, so passing the same buffer again would apply the flat field twice.
// The first failing step ends the call with its code, and a flat-field failure leaves the output
// unwritten.
ICS_API int BDS_ICS_NormalizeImage(BDS_IcsSession* io_session, BDS_Image* io_raw, int i_factor,
                                   BDS_Image* o_output) {
  IcsSessionData* l_data = BDS_IcsData(io_session);
  if (!l_data || !io_raw || !o_output || !io_raw->m_imageData || !o_output->m_imageData)
    return ICS_BASE_GEOMETRY + GEOMETRY_ERR_ARGUMENT;
  IcsProcessingLock l_lock(*l_data->m_multiThread);
  // A reduced correction reads only some of the raw pixels: only those are corrected.
  int l_result = BDS_IcsFlatField(io_raw, BDS_IcsReadSpans(*l_data, *io_raw, i_factor));
  if (l_result != 0) return l_result;
  l_result = BDS_IcsResult(GeometryLib_CorrectImage(&l_data->m_geometry, io_raw,
                                                    static_cast<unsigned>(i_factor), o_output),
                           ICS_BASE_GEOMETRY);
  if (l_result != 0) return l_result;
  return BDS_IcsSharpen(o_output);
}

ICS_API int BDS_ICS_CancelBackground(BDS_IcsSession*) { return 0; }
ICS_API int BDS_ICS_CancelFlare(BDS_IcsSession*) { return 0; }

ICS_API int BDS_ICS_GetNbFingerDetected(BDS_IcsSession* io_session, int* o_count) {
  IcsSessionData* l_data = BDS_IcsData(io_session);
  if (!l_data || !o_count) return ICS_BASE_DTPR - 3;
  IcsProcessingLock l_lock(*l_data->m_multiThread);
  *o_count = l_data->m_nbFingerDetected;
  return 0;
}
