// One frame of a detection: correction to a quarter of the output size, segmentation and the
// state machine.
#include <stdlib.h>
#include <string.h>

#include "DTPR_Context.h"
#include "DTPR_Segmentation.h"
#include "qmx.h"

namespace {

bool validImage(const BDS_Image* i_image) {
  return i_image != nullptr && i_image->m_imageData != nullptr && i_image->m_width != 0 &&
         i_image->m_height != 0;
}

// A state of DTPR_STATE_OPENED must come with an untouched history: a negative frame index and no
// track start or length. The other states in the range pass without that test.
int checkContext(const DTPR_Context* c) {
  if (c->m_state < DTPR_STATE_CAPTURED || c->m_state > DTPR_STATE_CLOSED) return DTPR_ERR_ARGUMENT;
  if (c->m_state == DTPR_STATE_OPENED &&
      (c->m_frameIndex >= 0 || c->m_trackStart > 0 || c->m_trackLength > 0)) {
    return DTPR_ERR_ARGUMENT;
  }
  if (c->m_chosenFrame == nullptr || c->m_chosenMask == nullptr) return DTPR_ERR_ARGUMENT;
  return DTPR_OK;
}

// Images of one frame at 1/d (corrected) and 1/D (resized from it), d = min(factor, 4) and
// D = max(factor, 4); the quarter image is the one at 1/4.
struct Reduced {
  // Both buffers belong to this object and are freed on each return path of DTPR_ProcessImage, so
  // the quarter and reduced pointers are borrowed and must not outlive it.
  unsigned char* m_corrected = nullptr;
  unsigned char* m_resized = nullptr;
  ~Reduced() {
    free(m_corrected);
    free(m_resized);
  }
};

int reduceFrame(GeometryCorrector** io_corrector, const BDS_Image* i_frame, int i_w, int i_h,
                int i_factor, Reduced& o_images, const unsigned char** o_quarter,
                const unsigned char** o_reduced) {
  // With factor 2, d = 2 and D = 4: the corrected image is the output and the resized one the
  // quarter. With factor 8, d = 4 and D = 8, and the roles swap.
  const int d = i_factor < 4 ? i_factor : 4;
  const int D = i_factor > 4 ? i_factor : 4;
  const int l_cw = i_w / d;
  const int l_ch = i_h / d;
  // The extra byte keeps the request above zero when a side is smaller than d, so a null result
  // can only mean that memory ran out.
  o_images.m_corrected = (unsigned char*)malloc((size_t)l_cw * l_ch + 1);
  if (o_images.m_corrected == nullptr) return DTPR_ERR_MEMORY;
  memset(o_images.m_corrected, 255, (size_t)l_cw * l_ch);
  // Copying the frame's descriptor carries over its remaining fields; only the size and the pixel
  // pointer are replaced, and the caller's frame stays untouched.
  BDS_Image l_out = *i_frame;
  l_out.m_width = (uint32_t)l_cw;
  l_out.m_height = (uint32_t)l_ch;
  l_out.m_imageData = o_images.m_corrected;
  if (GeometryLib_CorrectImage(io_corrector, i_frame, (unsigned)d, &l_out) != 0) {
    return DTPR_ERR_GEOMETRY;
  }
  if (d == D) {
    *o_quarter = *o_reduced = o_images.m_corrected;
    return DTPR_OK;
  }
  // Linear resize by d / D, legacy point mapping of libqmx (no half-pixel centring).
  const int l_rw = i_w / D;
  const int l_rh = i_h / D;
  o_images.m_resized = (unsigned char*)calloc((size_t)l_rw * l_rh + 1, 1);
  if (o_images.m_resized == nullptr) return DTPR_ERR_MEMORY;
  const double l_scale = (double)d / D;
  const IppiSize l_size = {l_cw, l_ch};
  const IppiRect l_roi = {0, 0, l_cw, l_ch};
  const IppiSize l_dstSize = {l_rw, l_rh};
  if (ippiResize_8u_C1R(o_images.m_corrected, l_size, l_cw, l_roi, o_images.m_resized, l_rw,
                        l_dstSize, l_scale, l_scale, IPPI_INTER_LINEAR) != 0) {
    return DTPR_ERR_PRIMITIVE;
  }
  *o_quarter = i_factor >= 4 ? o_images.m_corrected : o_images.m_resized;
  *o_reduced = i_factor >= 4 ? o_images.m_resized : o_images.m_corrected;
  return DTPR_OK;
}

}  // namespace

int DTPR_ProcessImage(DTPR_Session* io_session, const BDS_Image* i_frame, int i_factor,
                      BDS_Image* io_output, DTPR_PresenceResult* o_result) {
  // Clearing comes before the argument checks, so a call refused below still leaves zeroed
  // indicators and no fingers in the result.
  if (o_result != nullptr) {
    memset(o_result->m_indicators, 0, sizeof(o_result->m_indicators));
    o_result->m_nbFingers = 0;
  }
  if (io_session == nullptr || io_session->m_detection == nullptr || o_result == nullptr) {
    return DTPR_ERR_ARGUMENT;
  }
  DTPR_Context* c = io_session->m_detection;
  c->m_factor = i_factor;
  int l_rc = checkContext(c);
  if (l_rc != DTPR_OK) return l_rc;
  if (!validImage(i_frame) || !validImage(io_output)) return DTPR_ERR_ARGUMENT;
  if (c->m_singleFrame != 0 && c->m_singleFrame != 1) return DTPR_ERR_ARGUMENT;
  if (c->m_singleFrame) {
    // Single-frame mode needs a pending check and uses it up here, before geometry and reduction
    // run; a failure further down does not set the flag again. The caller's factor is replaced by
    // 4, which makes the quarter image and the output the same buffer.
    if (!c->m_checkPending) return DTPR_ERR_ARGUMENT;
    c->m_factor = 4;
    c->m_checkPending = 0;
  }
  const int l_factor = c->m_factor;
  if (l_factor < 1) return DTPR_ERR_ARGUMENT;

  uint16_t l_raw[4];
  uint16_t l_area[4];
  if (GeometryLib_GetParameters(io_session->m_corrector, l_raw, l_area) != 0) {
    return DTPR_ERR_GEOMETRY;
  }
  const int W = l_area[2];
  const int H = l_area[3];
  // The output's width x height on entry is what its buffer holds.
  const uint64_t l_capacity = (uint64_t)io_output->m_width * io_output->m_height;
  // Only the pixel product is compared, in 64 bits: W = 1600, H = 1200 and factor 4 need 400 * 300
  // = 120000 pixels, whatever shape the caller declared.
  if ((uint64_t)(W / l_factor) * (uint64_t)(H / l_factor) > l_capacity) return DTPR_ERR_ARGUMENT;

  Reduced l_images;
  const unsigned char* l_quarter = nullptr;
  const unsigned char* l_reduced = nullptr;
  l_rc = reduceFrame(io_session->m_corrector, i_frame, W, H, l_factor, l_images, &l_quarter,
                     &l_reduced);
  if (l_rc != DTPR_OK) return l_rc;
  // From here the descriptor holds the written size and no longer the capacity; a caller reusing
  // the image for a larger output must set its dimensions again.
  io_output->m_width = (uint32_t)(W / l_factor);
  io_output->m_height = (uint32_t)(H / l_factor);
  memcpy(io_output->m_imageData, l_reduced, (size_t)io_output->m_width * io_output->m_height);

  unsigned char* l_mask = (unsigned char*)calloc((size_t)c->m_maskWidth * c->m_maskHeight + 1, 1);
  if (l_mask == nullptr) return DTPR_ERR_MEMORY;
  // The index advances before segmentation, so a frame that fails there still counts, while one
  // refused earlier does not.
  ++c->m_frameIndex;
  DTPR_FrameFindings l_findings = {0, 0, 0, l_mask};
  // Rows go before columns here, the reverse of the width-first order used above.
  l_rc = DTPR_SegmentFrame(l_quarter, H / 4, W / 4, c, &l_findings.m_frameScore, l_mask,
                           &l_findings.m_labelCount, &l_findings.m_rejected);
  // The decision runs only on a segmented frame, and receives the uncorrected input image.
  if (l_rc == DTPR_OK) l_rc = DTPR_DecideFrame(c, &l_findings, i_frame, o_result);
  free(l_mask);
  return l_rc;
}
