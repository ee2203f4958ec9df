// Forgeon's exported entry points (the five slots of its table and the version text).
#pragma once

#include "BDS_Ims.h"

// C linkage keeps the names unmangled so that dlsym finds them, and default visibility exports
// them from a library whose other functions stay hidden.
#define IMS_API extern "C" __attribute__((visibility("default")))

// io_block must point to room for a whole calibration block; its incoming size is not read.
IMS_API int BDS_IMS_ComputeDeviceCalibrationParameters(const BDS_Image* i_raw, int i_outWidth,
                                                       int i_outHeight, BDS_Buffer* io_block);
IMS_API int BDS_IMS_GetROIFromCalibrationParameters(const BDS_Buffer* i_block,
                                                    const uint32_t* i_rawSize,
                                                    const uint16_t* i_rect, int16_t* o_roi);
IMS_API int BDS_IMS_VerifyIQSCompliance(void);
// o_result is pointed at memory the library owns: the caller must not free it, and the next call
// overwrites it.
IMS_API int BDS_IMS_AnalyseImageForManufacturing(int i_type, const BDS_Image* i_image,
                                                 const BDS_Buffer* i_block, int i_unused,
                                                 BDS_Buffer* o_result);
// io_block must already hold a whole block, to which the grid is added.
IMS_API int BDS_IMS_ComputeDeviceUniformityParameters(const BDS_Image* i_black,
                                                      BDS_Buffer* io_block);
IMS_API const char* BDS_IMS_GetVersionString(void);
IMS_API int getInterface(int* o_type, int* o_version, void*** o_table, int* o_count);
