// Slot 0: the device calibration into a whole calibration block.
#include <stdlib.h>
#include <string.h>

#include "BDS_ImsEntryPoints.h"
#include "CalibrationParameters.h"
#include "DeviceCalibration.h"

namespace {

// A model that fits and one that had to be shifted both count as success. Slightly too high has a
// result of its own, and the remaining codes are offset by IMS_ERROR_BASE.
int SlotResult(int i_calibration) {
  switch (i_calibration) {
    case CALIBRATION_MODEL_INSIDE:
    case CALIBRATION_MODEL_SHIFTED: return 0;
    case CALIBRATION_MODEL_SLIGHTLY_HIGH: return IMS_RESULT_SLIGHTLY_HIGH;
    default: return IMS_ERROR_BASE + i_calibration;
  }
}

}  // namespace

IMS_API int BDS_IMS_ComputeDeviceCalibrationParameters(const BDS_Image* i_raw, int i_outWidth,
                                                       int i_outHeight, BDS_Buffer* io_block) {
  // This is the one refusal that writes nothing to the caller.
  if (io_block == nullptr || io_block->m_data == nullptr)
    return IMS_ERROR_BASE + CALIBRATION_MODEL_ERR_ARGUMENT;
  // The block is built locally and copied out once at the end, so a failed calibration still
  // delivers an initialised block.
  unsigned char l_block[CALIBRATION_PARAMETERS_SIZE];
  CalibrationParameters_Init(l_block);
  BDS_Buffer l_model = {0, nullptr};
  const int l_rc = Calibration_ComputeDeviceModel(i_raw, (unsigned int)i_outWidth,
                                                  (unsigned int)i_outHeight, &l_model);
  // The model's presence decides, not the result code: a calibration can report an error and still
  // supply a model, which is then stored.
  if (l_model.m_data != nullptr) {
    CalibrationParameters_WriteGeometry(l_block, l_model.m_data, (uint16_t)l_model.m_size);
    free(l_model.m_data);
  }
  memcpy(io_block->m_data, l_block, CALIBRATION_PARAMETERS_SIZE);
  io_block->m_size = CALIBRATION_PARAMETERS_SIZE;
  return SlotResult(l_rc);
}
