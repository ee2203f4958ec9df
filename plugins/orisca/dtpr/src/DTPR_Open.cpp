// Opening a detection on a session whose geometry maps are built.
#include "DTPR_Context.h"

int DTPR_Open(DTPR_Session* io_session, int i_type, int i_nbFingers, int i_singleFrame,
              int i_option, int i_optionValue, int i_waitCount) {
  if (io_session == nullptr || (i_singleFrame != 0 && i_singleFrame != 1) ||
      (i_option != 0 && i_option != 1) || i_waitCount < 0 || (i_option && i_optionValue < 0) ||
      i_type < 1 || i_type > 8 || i_nbFingers < 1 || i_nbFingers > DTPR_MAX_FINGERS) {
    return DTPR_ERR_ARGUMENT;
  }
  uint16_t l_raw[4];
  uint16_t l_output[4];
  if (io_session->m_corrector == nullptr ||
      GeometryLib_GetParameters(io_session->m_corrector, l_raw, l_output) != 0) {
    return DTPR_ERR_GEOMETRY;
  }
  if (l_raw[2] == 0 || l_raw[3] == 0) return DTPR_ERR_ARGUMENT;
  DTPR_Parameters l_params;
  DTPR_ReadRegistryParameters(&l_params);
  // A detection still open is abandoned by the new one; release it rather than leak it.
  DTPR_ReleaseContext(io_session->m_detection);
  io_session->m_detection = nullptr;
  DTPR_Context* l_context = nullptr;
  const int l_rc = DTPR_CreateContext(i_type, i_nbFingers, i_singleFrame, i_option, i_optionValue,
                                      i_waitCount, &l_params, l_raw[2], l_raw[3], l_output[2],
                                      l_output[3], &l_context);
  io_session->m_detection = l_context;
  return l_rc;
}
