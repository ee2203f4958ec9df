/*
 * Learns a device's uniformity parameters from a black image supplied by the caller and stores
 * them in that device's own calibration block. The image is written to a file first, and a failed
 * write leaves the block untouched. The caller can also receive a view of the block.
 */
#include "BDS_Binding.h"
#include "BDS_Devices.h"
#include "BDS_Halcore.h"
#include "BDS_ImageFile.h"
#include "BDS_Log.h"
#include "BDS_SDKManufacturing.h"

namespace {
const char* const g_z_function = "BDS_LearnBlackImage";
const char* const g_z_blackFile = "Black.slp";
const int g_i_calibrationBlockSize = 13500;

int BDS_LearnBlack(int i_handle, BDS_Buffer* o_calibrationParameters, const BDS_Image* i_black) {
  if (!g_i_reservedServices) return ERROR_UNAVAILABLE_SERVICE;
  int l_result = BDS_CheckManufacturingDevice(i_handle, g_z_function);
  if (l_result != RC_OK) return l_result;
  BDS_MarkRawFrames(i_handle);
  l_result = BDS_WriteFileImage(g_z_blackFile, i_black);
  if (l_result != RC_OK) {
    BDS_LOG(1, "Exiting %s: BDS_WriteFileImage failed.\n", g_z_function);
    return l_result;
  }
  // A reference, so the computation writes straight into the device's record. It is taken only
  // after the device check has accepted the handle.
  BDS_Buffer& l_block = BDS_GetProcessData(i_handle)->m_setup.m_calibrationParameters;
  l_result = BDS_IMS_Wrapper_ComputeDeviceUniformityParameters(i_black, &l_block);
  if (l_result != 0) {
    BDS_LOG(1, "Exiting %s: BDS_IMS_Wrapper_ComputeDeviceUniformityParameters failed.\n",
            g_z_function);
    return l_result;
  }
  // The block itself, not a copy: it lives in the device's record until the close.
  if (o_calibrationParameters) {
    o_calibrationParameters->m_size = g_i_calibrationBlockSize;
    o_calibrationParameters->m_data = l_block.m_data;
  }
  return RC_OK;
}
}  // namespace

BDS_API int BDS_LearnBlackImage(int i_handle, BDS_Buffer* o_calibrationParameters,
                                const BDS_Image* i_black) {
  BDS_LOG(1, "Entering BDS_LearnBlackImage.\n");
  int l_result = BDS_LearnBlack(i_handle, o_calibrationParameters, i_black);
  BDS_LOG(1, "Exiting BDS_LearnBlackImage with return code %d.\n", l_result);
  return l_result;
}
