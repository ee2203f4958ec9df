// Presence detection entry points. The caller's result record is Halcore's, DTPR's record has
// the same fields and the finger count: only the fields both share are read or written.
#include <stdlib.h>
#include <string.h>

#include "BDS_IcsEntryPoints.h"
#include "BDS_IcsSessionData.h"
#include "DTPR.h"
#include "DTPR_Context.h"
#include "GlobalUniformity.h"

namespace {
DTPR_Session BDS_DtprSession(IcsSessionData& io_data) {
  DTPR_Session l_session;
  l_session.m_corrector = &io_data.m_geometry;
  l_session.m_detection = io_data.m_dtpr;
  return l_session;
}

// Either way between Halcore's record and DTPR's.
template <typename From, typename To>
void BDS_CopySharedResult(const From& i_from, To* o_to) {
  o_to->m_state = i_from.m_state;
  memcpy(o_to->m_fingerScore, i_from.m_fingerScore, sizeof(o_to->m_fingerScore));
  memcpy(o_to->m_fingerBox, i_from.m_fingerBox, sizeof(o_to->m_fingerBox));
  memcpy(o_to->m_indicators, i_from.m_indicators, sizeof(o_to->m_indicators));
}

// A record with its own copy of the pixels; null data when the copy cannot be made.
BDS_Image BDS_CopyImage(const BDS_Image& i_image) {
  BDS_Image l_copy = i_image;
  uint64_t l_size = BDS_IcsPixels(i_image);
  l_copy.m_imageData = static_cast<unsigned char*>(malloc(l_size ? l_size : 1));
  if (l_copy.m_imageData && i_image.m_imageData)
    memcpy(l_copy.m_imageData, i_image.m_imageData, l_size);
  return l_copy;
}

// The reduced frame is written aside and copied out only when the detection succeeds. The
// record keeps the caller's size, which tells the detection what the caller's buffer holds;
// its own buffer holds the largest reduced frame the detection may write (a factor of 1 to 4,
// or 4 for a single-frame check), or the caller's size when that is smaller: the detection
// refuses to write more.
BDS_Image BDS_ReducedAside(IcsSessionData& i_data, const BDS_Image& i_output, int i_factor) {
  BDS_Image l_aside = i_output;
  l_aside.m_imageData = nullptr;
  uint16_t l_raw[4], l_area[4];
  if (GeometryLib_GetParameters(&i_data.m_geometry, l_raw, l_area) != 0) {
    l_area[2] = l_area[3] = 0;
  }
  const uint64_t l_divisor = i_factor < 1 ? 1
                                          : (i_factor > 4 ? 4 : static_cast<uint64_t>(i_factor));
  uint64_t l_size = (l_area[2] / l_divisor) * (l_area[3] / l_divisor);
  if (l_size > BDS_IcsPixels(i_output)) l_size = BDS_IcsPixels(i_output);
  l_aside.m_imageData = static_cast<unsigned char*>(malloc(l_size ? l_size : 1));
  return l_aside;
}
}  // namespace

ICS_API int BDS_ICS_OpenPresenceDetectionProcess(BDS_IcsSession* io_session, int i_type,
                                                 int i_numberOfFingers, int i_option,
                                                 int i_optionValue, int i_waitCount) {
  IcsSessionData* l_data = BDS_IcsData(io_session);
  if (!l_data) return ICS_BASE_DTPR + DTPR_ERR_ARGUMENT;
  IcsPresenceLock l_lock(*l_data->m_multiThread);
  // The session has no detection from here on: a detection still open is released, and a
  // refused open leaves none behind for a later close to act on.
  DTPR_ReleaseContext(l_data->m_dtpr);
  l_data->m_dtpr = nullptr;
  DTPR_Session l_session = BDS_DtprSession(*l_data);
  int l_result = DTPR_Open(&l_session, i_type, i_numberOfFingers, 0, i_option & 0xFF, i_optionValue,
                           i_waitCount);
  l_data->m_dtpr = l_session.m_detection;
  return BDS_IcsResult(l_result, ICS_BASE_DTPR);
}

ICS_API int BDS_ICS_ProcessImageForPresenceDetection(BDS_IcsSession* io_session,
                                                     BDS_Image* io_frame, int i_factor,
                                                     BDS_Image* o_output,
                                                     BDS_PresenceDetectionResult* o_result) {
  IcsSessionData* l_data = BDS_IcsData(io_session);
  if (!l_data || !io_frame || !io_frame->m_imageData || !o_output || !o_output->m_imageData ||
      !o_result)
    return ICS_BASE_DTPR + DTPR_ERR_ARGUMENT;
  IcsPresenceLock l_lock(*l_data->m_multiThread);
  // The detection corrects the frame at min(factor, 4) (4 for a single-frame check) and reads
  // only what that correction reads, but for a frame it keeps as the chosen one, whose
  // correction is completed below.
  DTPR_Context* l_context = l_data->m_dtpr;
  const int l_readFactor =
      !l_context ? 1 : (l_context->m_singleFrame ? 4 : (i_factor < 4 ? i_factor : 4));
  const int32_t* l_spans = BDS_IcsReadSpans(*l_data, *io_frame, l_readFactor);
  int l_result = BDS_IcsFlatField(io_frame, l_spans);
  if (l_result != 0) return l_result;
  const uint32_t l_saves = l_context ? l_context->m_chosenSaves : 0;
  // The detection only reads the frame: it needs no copy of its own.
  BDS_Image l_reduced = BDS_ReducedAside(*l_data, *o_output, i_factor);
  DTPR_PresenceResult l_found = {};
  DTPR_Session l_session = BDS_DtprSession(*l_data);
  if (!l_reduced.m_imageData) {
    l_result = ICS_BASE_DTPR + DTPR_ERR_MEMORY;
  } else {
    l_result = BDS_IcsResult(
        DTPR_ProcessImage(&l_session, io_frame, i_factor, &l_reduced, &l_found), ICS_BASE_DTPR);
  }
  // The kept copy gets the rest of its correction (a failure, the flat field released
  // meanwhile by another session, fails the frame).
  if (l_spans && l_context && l_context->m_chosenSaves != l_saves) {
    const int l_completed = BDS_IcsResult(
        GlobalUniformity_ApplySpans(l_context->m_chosenFrame, static_cast<int>(io_frame->m_width),
                                    static_cast<int>(io_frame->m_height), l_spans, 1),
        ICS_BASE_UNIFORMITY);
    if (l_result == 0) l_result = l_completed;
  }
  if (l_result == 0 && BDS_IcsPixels(l_reduced) > BDS_IcsPixels(*o_output))
    l_result = ICS_BASE_DTPR + DTPR_ERR_ARGUMENT;
  if (l_result == 0) {
    o_output->m_width = l_reduced.m_width;
    o_output->m_height = l_reduced.m_height;
    memcpy(o_output->m_imageData, l_reduced.m_imageData, BDS_IcsPixels(l_reduced));
    BDS_CopySharedResult(l_found, o_result);
  }
  l_data->m_nbFingerDetected = l_result == 0 ? l_found.m_nbFingers : 0;
  free(l_reduced.m_imageData);
  return l_result;
}

ICS_API int BDS_ICS_ClosePresenceDetectionProcess(BDS_IcsSession* io_session, BDS_Image* io_image,
                                                  BDS_PresenceDetectionResult* io_result) {
  IcsSessionData* l_data = BDS_IcsData(io_session);
  if (!l_data || !io_image || !io_image->m_imageData || !io_result)
    return ICS_BASE_DTPR + DTPR_ERR_ARGUMENT;
  IcsPresenceLock l_lock(*l_data->m_multiThread);
  BDS_Image l_image = BDS_CopyImage(*io_image);
  if (!l_image.m_imageData) return ICS_BASE_DTPR + DTPR_ERR_MEMORY;
  DTPR_PresenceResult l_final = {};
  BDS_CopySharedResult(*io_result, &l_final);
  DTPR_Session l_session = BDS_DtprSession(*l_data);
  int l_result = BDS_IcsResult(DTPR_Close(&l_session, &l_image, &l_final), ICS_BASE_DTPR);
  l_data->m_dtpr = l_session.m_detection;
  // The close writes the output area into the caller's image, which must hold it.
  if (BDS_IcsPixels(l_image) <= BDS_IcsPixels(*io_image)) {
    unsigned char* l_pixels = io_image->m_imageData;
    *io_image = l_image;
    io_image->m_imageData = l_pixels;
    memcpy(l_pixels, l_image.m_imageData, BDS_IcsPixels(l_image));
  } else if (l_result == 0) {
    l_result = ICS_BASE_DTPR + DTPR_ERR_ARGUMENT;
  }
  io_result->m_state = l_final.m_state;
  memcpy(io_result->m_fingerScore, l_final.m_fingerScore, sizeof(io_result->m_fingerScore));
  free(l_image.m_imageData);
  if (l_result == 0) l_result = BDS_IcsSharpen(io_image);
  return l_result;
}
