// The sensor-cleaning check: one frame through a single-frame context (type 5), whose state
// tells whether something lies on the sensor.
#include <stdlib.h>
#include <string.h>

#include "DTPR_Context.h"

// Runs one frame through DTPR_ProcessImage, reduced by 4 in each direction, and passes on only the
// presence result; the reduced image is scratch memory, freed here. The session must hold a
// geometry corrector and a single-frame context, and the call is refused while m_checkPending is
// set.
int DTPR_CheckCleanSensor(DTPR_Session* io_session, const BDS_Image* i_frame,
                          DTPR_PresenceResult* o_result) {
  if (io_session == nullptr || io_session->m_corrector == nullptr) return DTPR_ERR_ARGUMENT;
  uint16_t l_raw[4];
  uint16_t l_area[4];
  if (GeometryLib_GetParameters(io_session->m_corrector, l_raw, l_area) != 0) {
    return DTPR_ERR_GEOMETRY;
  }
  if (l_raw[2] == 0 || l_raw[3] == 0) return DTPR_ERR_ARGUMENT;
  DTPR_Context* c = io_session->m_detection;
  if (c == nullptr || c->m_singleFrame != 1 || c->m_checkPending || i_frame == nullptr ||
      o_result == nullptr) {
    return DTPR_ERR_ARGUMENT;
  }
  c->m_checkPending = 1;
  BDS_Image l_output = *i_frame;
  l_output.m_width = i_frame->m_width / 4;
  l_output.m_height = i_frame->m_height / 4;
  // The extra byte keeps the request above zero for a frame under 4 pixels wide or high.
  l_output.m_imageData = (unsigned char*)malloc((size_t)l_output.m_width * l_output.m_height + 1);
  if (l_output.m_imageData == nullptr) return DTPR_ERR_MEMORY;
  DTPR_PresenceResult l_result;
  memset(&l_result, 0, sizeof(l_result));
  const int l_rc = DTPR_ProcessImage(io_session, i_frame, 4, &l_output, &l_result);
  // The caller's record changes only on success.
  if (l_rc == DTPR_OK) *o_result = l_result;
  free(l_output.m_imageData);
  return l_rc;
}
