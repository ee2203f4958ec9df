// Halcore's manufacturing services: the Forgeon wrappers they call and the checks they share.
#pragma once

#include <stdint.h>

#include "BDS_Image.h"

// Forgeon's slots: each binds first and, without a table, returns the binding's failure code.
// Calls are serialised: Forgeon's working tables are process-wide and it takes no lock.
int BDS_IMS_Wrapper_ComputeDeviceCalibrationParameters(const BDS_Image* i_raw,
                                                       BDS_Buffer* io_calibrationParameters,
                                                       int i_outputWidth, int i_outputHeight);
int BDS_IMS_Wrapper_GetROIFromCalibrationParameters(const BDS_Buffer* i_calibrationParameters,
                                                    const uint32_t* i_rawSize,
                                                    const uint16_t* i_rectangle, int16_t* o_region);
int BDS_IMS_Wrapper_AnalyseImageForManufacturing(int i_analysisType, const BDS_Image* i_image,
                                                 const BDS_Buffer* i_calibrationParameters,
                                                 int i_value, BDS_Buffer* o_result);
int BDS_IMS_Wrapper_ComputeDeviceUniformityParameters(const BDS_Image* i_black,
                                                      BDS_Buffer* io_calibrationParameters);

// Forgeon's calibration gave a block worth going on with (0, 16002 or -16007).
bool BDS_IsUsableCalibration(int i_result);

// The checks of a manufacturing service on a device: the handle is enumerated and its device
// open for capture, and no asynchronous error is pending.
int BDS_CheckManufacturingDevice(int i_handle, const char* i_function);

// Marks the device as not manufactured, so that the frames that follow reach the caller raw.
void BDS_MarkRawFrames(int i_handle);
