// End of a detection: the chosen frame corrected to full size, the final state, and the
// release of the context.
#include <stdlib.h>
#include <string.h>

#include "DTPR_Context.h"

namespace {

// Ends a detection: correctChosen runs the saved raw frame through the geometry correction into a
// temporary buffer, then DTPR_Close hands out state and scores and releases the context. A
// single-frame context skips the image step. Once the argument checks have passed the context is
// released even if the correction fails, so a close cannot be repeated.
int correctChosen(GeometryCorrector** io_corrector, const DTPR_Context* c, BDS_Image* io_image) {
  uint16_t l_raw[4];
  uint16_t l_area[4];
  if (GeometryLib_GetParameters(io_corrector, l_raw, l_area) != 0) return DTPR_ERR_GEOMETRY;
  const uint64_t l_bytes = (uint64_t)l_area[2] * l_area[3];
  // The image's pixels must hold the output area.
  if ((uint64_t)io_image->m_width * io_image->m_height < l_bytes) return DTPR_ERR_ARGUMENT;
  unsigned char* l_buffer = (unsigned char*)malloc((size_t)l_bytes + 1);
  if (l_buffer == nullptr) return DTPR_ERR_MEMORY;
  // Any pixel that the correction leaves unwritten stays at 255, the background.
  memset(l_buffer, 255, (size_t)l_bytes);
  BDS_Image l_raw_image = *io_image;
  l_raw_image.m_width = c->m_rawWidth;
  l_raw_image.m_height = c->m_rawHeight;
  l_raw_image.m_imageData = c->m_chosenFrame;
  BDS_Image l_out = *io_image;
  l_out.m_width = l_area[2];
  l_out.m_height = l_area[3];
  l_out.m_imageData = l_buffer;
  int l_rc = GeometryLib_CorrectImage(io_corrector, &l_raw_image, 1, &l_out);
  if (l_rc == 0) {
    // Rows are packed at the output width, and the caller's size fields are not updated.
    memcpy(io_image->m_imageData, l_buffer, (size_t)l_bytes);
  } else {
    l_rc = DTPR_ERR_GEOMETRY;
  }
  free(l_buffer);
  return l_rc;
}

}  // namespace

int DTPR_Close(DTPR_Session* io_session, BDS_Image* io_image, DTPR_PresenceResult* io_result) {
  if (io_session == nullptr || io_session->m_detection == nullptr || io_image == nullptr ||
      io_image->m_imageData == nullptr || io_result == nullptr) {
    return DTPR_ERR_ARGUMENT;
  }
  DTPR_Context* c = io_session->m_detection;
  if (c->m_singleFrame != 0 && c->m_singleFrame != 1) return DTPR_ERR_ARGUMENT;
  int l_rc = DTPR_OK;
  if (c->m_singleFrame == 0) {
    l_rc = io_session->m_corrector == nullptr ? DTPR_ERR_GEOMETRY
                                              : correctChosen(io_session->m_corrector, c, io_image);
  }
  if (l_rc == DTPR_OK) {
    io_result->m_state = c->m_state;
    // These scores belong to the chosen frame, not to the last one.
    memcpy(io_result->m_fingerScore, c->m_chosenFingerScore, sizeof(io_result->m_fingerScore));
  }
  DTPR_ReleaseContext(c);
  // A second close now stops at the argument check.
  io_session->m_detection = nullptr;
  return l_rc;
}
