#include <stdlib.h>
#include <string.h>

#include "BDS_IcsEntryPoints.h"
#include "BDS_IcsSessionData.h"
#include "CalibrationParameters.h"

namespace {
// Record 1 of the calibration block (the geometry model), checked with the extent of the end
// field; on success o_model holds a copy of the payload that the caller frees.
int BDS_ReadGeometryRecord(const BDS_Buffer* i_block, BDS_Buffer* o_model) {
  o_model->m_size = 0;
  o_model->m_data = nullptr;
  if (!i_block || !i_block->m_data || i_block->m_size < CALIBRATION_PARAMETERS_SIZE)
    return CALIBRATION_ERR_MAGIC;
  uint16_t l_length = 0;
  int l_result = CalibrationParameters_CheckGeometry(i_block->m_data,
                                                     CALIBRATION_CHECK_FROM_END_FIELD, &l_length);
  if (l_result != 0) return l_result;
  o_model->m_data = static_cast<unsigned char*>(malloc(l_length));
  if (!o_model->m_data) return CALIBRATION_ERR_PAYLOAD_LENGTH;
  // The payload follows the record's type and length words.
  const int l_payloadOffset = 10;
  memcpy(o_model->m_data, i_block->m_data + l_payloadOffset, l_length);
  o_model->m_size = l_length;
  return 0;
}
}  // namespace

ICS_API int BDS_ICS_OpenMode(BDS_IcsSession* io_session, const BDS_Buffer* i_calibrationParameters,
                             const uint16_t* i_rawArea, const uint16_t* i_outputArea) {
  IcsSessionData* l_data = BDS_IcsData(io_session);
  if (!l_data || !i_rawArea || !i_outputArea) return ICS_BASE_GEOMETRY + GEOMETRY_ERR_ARGUMENT;
  BDS_Buffer l_model;
  int l_result = BDS_ReadGeometryRecord(i_calibrationParameters, &l_model);
  if (l_result == 0) {
    IcsCalibrationLock l_lock(*l_data->m_multiThread);
    l_result =
        BDS_IcsResult(GeometryLib_BuildMaps(&l_data->m_geometry, &l_model, i_rawArea, i_outputArea),
                      ICS_BASE_GEOMETRY);
  }
  free(l_model.m_data);
  return l_result;
}

ICS_API int BDS_ICS_CloseMode(BDS_IcsSession* io_session) {
  IcsSessionData* l_data = BDS_IcsData(io_session);
  if (!l_data) return ICS_BASE_GEOMETRY + GEOMETRY_ERR_ARGUMENT;
  IcsCalibrationLock l_lock(*l_data->m_multiThread);
  return BDS_IcsResult(GeometryLib_ReleaseMaps(&l_data->m_geometry), ICS_BASE_GEOMETRY);
}
