#include "BDS_CalibrationOrisca.h"

#include "BDS_Binding.h"
#include "BDS_ReturnCodes.h"

namespace {
void* BDS_OriscaSlot(int i_slot, int* o_result) {
  *o_result = BDS_BindOrisca();
  if (*o_result != 0) return nullptr;
  void* l_slot = BDS_OriscaTable()[i_slot];
  if (!l_slot) *o_result = ERROR_DLL_NOT_FUNCTIONNAL;
  return l_slot;
}
}  // namespace

int BDS_CalibrationComputeSession(BDS_IcsSession* io_session, BDS_Image* i_white,
                                  BDS_Image* i_black, BDS_Buffer* i_calibrationParameters,
                                  int i_outputType) {
  int l_result = 0;
  auto l_compute = reinterpret_cast<BDS_ICS_ComputeSessionCalibrationParametersFunction>(
      BDS_OriscaSlot(ICS_SLOT_COMPUTE_SESSION_CALIBRATION, &l_result));
  // The slot's fourth argument, where area 1's raw area would go, is an int that Orisca does
  // not read (an address would not fit it in a 64-bit build): 0 stands for the area.
  return l_compute
             ? l_compute(io_session, i_white, i_black, 0, i_calibrationParameters, i_outputType)
             : l_result;
}

int BDS_CalibrationCleanSensor(BDS_IcsSession* io_session, BDS_Image* i_live,
                               BDS_Image* i_reference, int i_outputType) {
  int l_result = 0;
  auto l_clean = reinterpret_cast<BDS_ICS_CleanSensorFunction>(
      BDS_OriscaSlot(ICS_SLOT_CLEAN_SENSOR, &l_result));
  // Likewise for area 1's raw area and the calibration block: the slot's two int arguments in
  // their place are not read, and 0 stands for both.
  return l_clean ? l_clean(io_session, i_live, i_reference, 0, 0, i_outputType) : l_result;
}
