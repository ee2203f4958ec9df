// Setters of the live, direct, detection, rolled-finger and signature modes.
#include "BDS_Devices.h"
#include "BDS_Halcore.h"
#include "BDS_Log.h"
#include "BDS_SDKParameters.h"

namespace {
// All five limits are inclusive. The lower bound is 1 for the sampling mode and the finger count
// and 0 for the other three.
const int g_i_maxSamplingMode = 16;
const int g_i_maxDetectionMode = 7;
const int g_i_maxFingers = 4;
const int g_i_maxDirection = 2;
const int g_i_maxSlippage = 100;

// Logs the result and hands it back unchanged, so a setter can log and return in one statement.
// Range failures bypass it, because they log their own reason in place of the code.
int BDS_Exit(const char* i_function, int i_result) {
  BDS_LOG(1, "Exiting %s with return code %d.\n", i_function, i_result);
  return i_result;
}

// Common body of the live and direct setters. The member pointer i_field picks the setting to
// write, so both keep the same range and the same locking, and i_function puts the public setter's
// name in the log.
int BDS_SetSamplingMode(int i_handle, int i_samplingMode, const char* i_function,
                        int BDS_CaptureSettings::*i_field) {
  BDS_LOG(1, "Entering %s.\n", i_function);
  // Must precede BDS_GetProcessData, since it is this check that proves the handle to be in range.
  int l_result = BDS_CheckParameterDevice(i_handle, i_function);
  if (l_result != RC_OK) return BDS_Exit(i_function, l_result);
  // 1 and 16 pass; 0 and 17 are refused with the stored mode untouched.
  if (i_samplingMode < 1 || i_samplingMode > g_i_maxSamplingMode) {
    BDS_LOG(1, "Exiting %s: Sampling mode is illegal.\n", i_function);
    return RC_INVALID_SAMPLING_MODE;
  }
  // The extraction thread reads the sampling modes while it holds "DeviceMutex".
  BDS_ProcessData& l_data = *BDS_GetProcessData(i_handle);
  {
    // The inner block ends the hold right after the store, so the exit is logged without it.
    tessel::Hold l_deviceHold(l_data.m_setup.m_deviceMutex);
    l_data.m_settings.*i_field = i_samplingMode;
  }
  return BDS_Exit(i_function, RC_OK);
}
}  // namespace

BDS_API int BDS_SetParametersForLiveMode(int i_handle, int i_samplingMode) {
  return BDS_SetSamplingMode(i_handle, i_samplingMode, "BDS_SetParametersForLiveMode",
                             &BDS_CaptureSettings::m_liveSamplingMode);
}

BDS_API int BDS_SetParametersForDirectMode(int i_handle, int i_samplingMode) {
  return BDS_SetSamplingMode(i_handle, i_samplingMode, "BDS_SetParametersForDirectMode",
                             &BDS_CaptureSettings::m_directSamplingMode);
}

// Both arguments are checked before either is stored, so the pair changes together or not at all:
// mode 7 with 5 fingers fails and leaves the old mode too. With both wrong, such as 8 and 5, the
// mode's code is returned.
BDS_API int BDS_SetParametersForDetectionMode(int i_handle, int i_detectionMode,
                                              int i_numberOfFingers) {
  const char* l_function = "BDS_SetParametersForDetectionMode";
  BDS_LOG(1, "Entering %s.\n", l_function);
  int l_result = BDS_CheckParameterDevice(i_handle, l_function);
  if (l_result != RC_OK) return BDS_Exit(l_function, l_result);
  if (i_detectionMode < 0 || i_detectionMode > g_i_maxDetectionMode) {
    BDS_LOG(1, "Exiting %s: incorrect detection Mode parameter.\n", l_function);
    return RC_INVALID_DETECTION_MODE;
  }
  if (i_numberOfFingers < 1 || i_numberOfFingers > g_i_maxFingers) {
    BDS_LOG(1, "Exiting %s: incorrect number of fingers parameter.\n", l_function);
    return RC_INVALID_FINGER_NUMBER;
  }
  BDS_GetProcessData(i_handle)->m_settings.m_detectionMode = i_detectionMode;
  BDS_GetProcessData(i_handle)->m_settings.m_numberOfFingers = i_numberOfFingers;
  return BDS_Exit(l_function, RC_OK);
}

// Direction is tested before slippage, and nothing is stored until both pass. Direction 1 with
// slippage 100 is accepted, while 101 returns RC_INVALID_SLIPPAGE and keeps the earlier direction.
BDS_API int BDS_SetParametersForRolledFingerMode(int i_handle, int i_acquisitionDirection,
                                                 int i_slippage) {
  const char* l_function = "BDS_SetParametersForRolledFingerMode";
  BDS_LOG(1, "Entering %s.\n", l_function);
  int l_result = BDS_CheckParameterDevice(i_handle, l_function);
  if (l_result != RC_OK) return BDS_Exit(l_function, l_result);
  if (i_acquisitionDirection < 0 || i_acquisitionDirection > g_i_maxDirection) {
    BDS_LOG(1, "Exiting %s: illegal i_i_acquisitionDirection.\n", l_function);
    return RC_INVALID_DIRECTION;
  }
  if (i_slippage < 0 || i_slippage > g_i_maxSlippage) {
    BDS_LOG(1, "Exiting %s: illegal slippage.\n", l_function);
    return RC_INVALID_SLIPPAGE;
  }
  BDS_GetProcessData(i_handle)->m_settings.m_acquisitionDirection = i_acquisitionDirection;
  BDS_GetProcessData(i_handle)->m_settings.m_slippage = i_slippage;
  return BDS_Exit(l_function, RC_OK);
}

// Has no setting to store. Success means only that the device passed the common checks, and like
// the other setters it can return an error left pending on the device.
BDS_API int BDS_SetParametersForSignatureMode(int i_handle) {
  const char* l_function = "BDS_SetParametersForSignatureMode";
  BDS_LOG(1, "Entering %s.\n", l_function);
  return BDS_Exit(l_function, BDS_CheckParameterDevice(i_handle, l_function));
}
