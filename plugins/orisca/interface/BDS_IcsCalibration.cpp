// Session calibration and the sensor-cleaning check. They need the calibration-block black
// image and the single-frame presence check, which this build does not hold yet: both answer
// that no flat-field state could be computed.
#include "BDS_IcsEntryPoints.h"
#include "BDS_IcsSessionData.h"
#include "GlobalUniformity.h"

ICS_API int BDS_ICS_ComputeSessionCalibrationParameters(BDS_IcsSession* io_session, BDS_Image*,
                                                        BDS_Image*, int, BDS_Buffer*, int) {
  IcsSessionData* l_data = BDS_IcsData(io_session);
  if (!l_data) return ICS_BASE_UNIFORMITY + GU_ERR_ARGUMENT;
  IcsCalibrationLock l_lock(*l_data->m_multiThread);
  return ICS_BASE_UNIFORMITY + GU_ERR_STATE;
}

ICS_API int BDS_ICS_CleanSensor(BDS_IcsSession* io_session, BDS_Image*, BDS_Image*, int, int, int) {
  IcsSessionData* l_data = BDS_IcsData(io_session);
  if (!l_data) return ICS_BASE_UNIFORMITY + GU_ERR_ARGUMENT;
  IcsCalibrationLock l_lock(*l_data->m_multiThread);
  return ICS_BASE_UNIFORMITY + GU_ERR_STATE;
}
