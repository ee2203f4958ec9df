// Slot 1: the raw window an output rectangle needs.
#include <stdlib.h>

#include "BDS_ImsEntryPoints.h"
#include "CalibrationParameters.h"
#include "GeometryLib.h"
#include "calibration_block.h"

// The output is emptied first, so a missing or short block leaves a null pointer. Such a block
// gets the same code as a wrong magic.
int BDS_ImsReadGeometry(const BDS_Buffer* i_block, BDS_Buffer* o_model) {
  o_model->m_data = nullptr;
  o_model->m_size = 0;
  if (i_block == nullptr || i_block->m_data == nullptr ||
      i_block->m_size < CALIBRATION_PARAMETERS_SIZE)
    return CALIBRATION_ERR_MAGIC;
  return CalibrationParameters_Unpack(i_block, o_model);
}

IMS_API int BDS_IMS_GetROIFromCalibrationParameters(const BDS_Buffer* i_block,
                                                    const uint32_t* i_rawSize,
                                                    const uint16_t* i_rect, int16_t* o_roi) {
  BDS_Buffer l_model;
  const int l_read = BDS_ImsReadGeometry(i_block, &l_model);
  // The reader's codes are returned as they are, while those of the region calculation are offset
  // by IMS_ERROR_BASE.
  if (l_read != 0) return l_read;
  const int l_rc = GeometryLib_GetROI(&l_model, i_rawSize, i_rect, o_roi);
  // Released before the result is examined, so both outcomes free the payload.
  free(l_model.m_data);
  return l_rc == 0 ? 0 : IMS_ERROR_BASE + l_rc;
}
