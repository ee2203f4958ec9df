#include "BDS_Binding.h"
#include "BDS_Devices.h"
#include "BDS_OpenSteps.h"
#include "BDS_ReturnCodes.h"
#include "BDS_SDKParameters.h"

int BDS_ReopenOriscaMode(int i_handle, int i_area) {
  BDS_ProcessData& l_data = *BDS_GetProcessData(i_handle);
  // Bit 0 marks a device whose frames Orisca does not process (the tool sensor, a scanner not
  // manufactured), which the open gave no mode: a mode opened on an area change would never be
  // used, and on a tool scanner, whose calibration block is still being made, its failed open
  // would turn a valid area change into an error.
  if (l_data.m_settings.m_flags & BDS_FLAG_NO_ORISCA_MODE) return RC_OK;
  int& l_steps = BDS_GetOpenRecord(i_handle)->m_steps;
  if (!(l_steps & BDS_STEP_ORISCA_SESSION)) return RC_OK;  // no Orisca session to set a mode on
  if (l_steps & BDS_STEP_ORISCA_MODE) BDS_ICS_Wrapper_CloseMode(BDS_GetIcsSession(i_handle));
  l_steps &= ~BDS_STEP_ORISCA_MODE;
  int l_result = BDS_ICS_Wrapper_OpenMode(
      BDS_GetIcsSession(i_handle), &l_data.m_setup.m_calibrationParameters,
      l_data.m_setup.m_rawArea[i_area - 1], l_data.m_setup.m_outputArea[i_area - 1]);
  if (l_result == 0) l_steps |= BDS_STEP_ORISCA_MODE;
  return l_result;
}
