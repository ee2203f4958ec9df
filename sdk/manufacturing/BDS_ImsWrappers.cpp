#include <mutex>

#include "BDS_Binding.h"
#include "BDS_Ims.h"
#include "BDS_ReturnCodes.h"
#include "BDS_SDKManufacturing.h"

namespace {
// One Forgeon call at a time; a leaf within Halcore (the binding is done before it is taken),
// only Forgeon's own locks are taken under it.
std::mutex g_o_forgeonCalls;

// Binds Forgeon and calls one slot of its table; without the table (or the slot) the call is
// skipped and the binding's failure code stands for the slot's result.
template <typename Function, typename... Arguments>
int BDS_CallForgeon(int i_slot, Arguments... i_arguments) {
  int l_result = BDS_BindForgeon();
  if (l_result != 0) return l_result;
  Function l_function = reinterpret_cast<Function>(BDS_ForgeonTable()[i_slot]);
  if (!l_function) return ERROR_DLL_NOT_FUNCTIONNAL;
  std::lock_guard<std::mutex> l_lock(g_o_forgeonCalls);
  return l_function(i_arguments...);
}
}  // namespace

int BDS_IMS_Wrapper_ComputeDeviceCalibrationParameters(const BDS_Image* i_raw,
                                                       BDS_Buffer* io_calibrationParameters,
                                                       int i_outputWidth, int i_outputHeight) {
  return BDS_CallForgeon<BDS_IMS_ComputeDeviceCalibrationParametersFunction>(
      IMS_SLOT_COMPUTE_DEVICE_CALIBRATION, i_raw, i_outputWidth, i_outputHeight,
      io_calibrationParameters);
}

int BDS_IMS_Wrapper_GetROIFromCalibrationParameters(const BDS_Buffer* i_calibrationParameters,
                                                    const uint32_t* i_rawSize,
                                                    const uint16_t* i_rectangle,
                                                    int16_t* o_region) {
  return BDS_CallForgeon<BDS_IMS_GetROIFromCalibrationParametersFunction>(
      IMS_SLOT_GET_ROI, i_calibrationParameters, i_rawSize, i_rectangle, o_region);
}

int BDS_IMS_Wrapper_AnalyseImageForManufacturing(int i_analysisType, const BDS_Image* i_image,
                                                 const BDS_Buffer* i_calibrationParameters,
                                                 int i_value, BDS_Buffer* o_result) {
  return BDS_CallForgeon<BDS_IMS_AnalyseImageForManufacturingFunction>(
      IMS_SLOT_ANALYSE_IMAGE, i_analysisType, i_image, i_calibrationParameters, i_value, o_result);
}

int BDS_IMS_Wrapper_ComputeDeviceUniformityParameters(const BDS_Image* i_black,
                                                      BDS_Buffer* io_calibrationParameters) {
  return BDS_CallForgeon<BDS_IMS_ComputeDeviceUniformityParametersFunction>(
      IMS_SLOT_COMPUTE_DEVICE_UNIFORMITY, i_black, io_calibrationParameters);
}
