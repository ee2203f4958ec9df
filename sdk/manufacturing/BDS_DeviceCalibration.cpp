/*
 * Computes a device's calibration parameters, either from a raw image the caller already has or
 * from one captured on the spot. The second way runs as a chain: check the device, capture, save
 * the image to a file, calibrate, then derive three regions from the calibration. The first step
 * that fails ends the chain and its code goes back to the caller. Both entry points need
 * g_i_reservedServices to be set.
 */
#include "BDS_Binding.h"
#include "BDS_Devices.h"
#include "BDS_Halcore.h"
#include "BDS_ImageFile.h"
#include "BDS_Log.h"
#include "BDS_SDKManufacturing.h"
#include "BDS_SdkTiming.h"

BDS_API int BDS_ComputeDeviceCalibrationParameters(const BDS_Image* i_raw, int i_outputWidth,
                                                   int i_outputHeight,
                                                   BDS_Buffer* io_calibrationParameters) {
  BDS_LOG(1, "Entering BDS_ComputeDeviceCalibrationParameters.\n");
  int l_result = ERROR_UNAVAILABLE_SERVICE;
  if (g_i_reservedServices)
    l_result = BDS_IMS_Wrapper_ComputeDeviceCalibrationParameters(i_raw, io_calibrationParameters,
                                                                  i_outputWidth, i_outputHeight);
  BDS_LOG(1, "Exiting BDS_ComputeDeviceCalibrationParameters with return code %d.\n", l_result);
  return l_result;
}

namespace {
const char* const g_z_function = "BDS_CalibrateDeviceForManufacturing";
const char* const g_z_calibrationFile = "Calibration.slp";

// Does the work of BDS_CalibrateDeviceForManufacturing, so that its many early returns all pass
// through the caller's exit log. The outputs are filled step by step: after a late failure o_image
// already holds the capture, and it is not freed here.
int BDS_CalibrateFromTarget(int i_handle, int i_outputWidth, int i_outputHeight,
                            const uint16_t* const i_rectangles[3],
                            BDS_Buffer* io_calibrationParameters, BDS_Image* o_image,
                            int16_t* const o_regions[3]) {
  if (!g_i_reservedServices) return ERROR_UNAVAILABLE_SERVICE;
  int l_result = BDS_CheckManufacturingDevice(i_handle, g_z_function);
  if (l_result != RC_OK) return l_result;
  // Must come before the capture, so that the mark is already set when the image is taken.
  BDS_MarkRawFrames(i_handle);
  l_result = BDS_GetDirectImage(i_handle, BDS_Sdk_Times().m_manufacturingCaptureMs, o_image);
  if (l_result != RC_OK) {
    BDS_LOG(1, "Exiting %s: BDS_GetDirectImage failed.\n", g_z_function);
    return l_result;
  }
  // The image is saved before it is used, so the file exists even when the calibration is then
  // refused. A failed write stops the whole calibration.
  l_result = BDS_WriteFileImage(g_z_calibrationFile, o_image);
  if (l_result != RC_OK) {
    BDS_LOG(1, "Exiting %s: BDS_WriteFileImage failed.\n", g_z_function);
    return l_result;
  }
  l_result = BDS_IMS_Wrapper_ComputeDeviceCalibrationParameters(o_image, io_calibrationParameters,
                                                                i_outputWidth, i_outputHeight);
  if (!BDS_IsUsableCalibration(l_result)) {
    BDS_LOG(1, "Exiting %s: BDS_IMS_Wrapper_ComputeDeviceCalibrationParameters failed.\n",
            g_z_function);
    return l_result;
  }
  // The size is read only now because o_image is filled by the capture.
  const uint32_t l_rawSize[2] = {o_image->m_width, o_image->m_height};
  // Rectangle and region share an index. If the second area fails, the first region has already
  // been computed and the third is never attempted, so the regions count only when the return code
  // is RC_OK.
  for (int l_area = 0; l_area < 3; l_area++) {
    l_result = BDS_IMS_Wrapper_GetROIFromCalibrationParameters(
        io_calibrationParameters, l_rawSize, i_rectangles[l_area], o_regions[l_area]);
    if (l_result != 0) {
      BDS_LOG(1, "Exiting %s: BDS_IMS_Wrapper_GetROIFromCalibrationParameters failed.\n",
              g_z_function);
      return l_result;
    }
  }
  return RC_OK;
}
}  // namespace

BDS_API int BDS_CalibrateDeviceForManufacturing(int i_handle, int i_outputWidth, int i_outputHeight,
                                                const uint16_t* i_rectangle1,
                                                const uint16_t* i_rectangle2,
                                                const uint16_t* i_rectangle3,
                                                BDS_Buffer* io_calibrationParameters,
                                                BDS_Image* o_image, int16_t* o_region1,
                                                int16_t* o_region2, int16_t* o_region3) {
  BDS_LOG(1, "Entering BDS_CalibrateDeviceForManufacturing.\n");
  // Gathers the separate parameters into arrays so that one loop can treat the three areas alike;
  // the order must be the same in both.
  const uint16_t* const l_rectangles[3] = {i_rectangle1, i_rectangle2, i_rectangle3};
  int16_t* const l_regions[3] = {o_region1, o_region2, o_region3};
  int l_result = BDS_CalibrateFromTarget(i_handle, i_outputWidth, i_outputHeight, l_rectangles,
                                         io_calibrationParameters, o_image, l_regions);
  BDS_LOG(1, "Exiting BDS_CalibrateDeviceForManufacturing with return code %d.\n", l_result);
  return l_result;
}
