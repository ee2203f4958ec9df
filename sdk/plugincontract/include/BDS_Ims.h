// Forgeon's side of the plug-in contract: the slot order of its table and the types of its
// entry points, for the library that binds it.
#pragma once

#include <stdint.h>

#include "BDS_Image.h"

#define IMS_SLOT_COUNT 5

enum BDS_ImsSlot {
  IMS_SLOT_COMPUTE_DEVICE_CALIBRATION = 0,
  IMS_SLOT_GET_ROI = 1,
  IMS_SLOT_VERIFY_IQS_COMPLIANCE = 2,
  IMS_SLOT_ANALYSE_IMAGE = 3,
  IMS_SLOT_COMPUTE_DEVICE_UNIFORMITY = 4
};

// Results: 0 success; 16002 a usable model whose mapped height exceeds the raw height by up to
// 3 pixels; the calibration's and GeometryLib's codes minus 16000; the calibration block's
// reader codes (-1 to -4) unchanged.
#define IMS_RESULT_SLIGHTLY_HIGH 16002
#define IMS_ERROR_BASE (-16000)

#ifdef __cplusplus
extern "C" {
#endif
// io_block->m_data must hold 13500 bytes; it always receives a whole block, size 13500.
typedef int (*BDS_IMS_ComputeDeviceCalibrationParametersFunction)(const BDS_Image* i_raw,
                                                                  int i_outWidth, int i_outHeight,
                                                                  BDS_Buffer* io_block);
// i_rawSize: width, height; i_rect and o_roi: x, y, width, height.
typedef int (*BDS_IMS_GetROIFromCalibrationParametersFunction)(const BDS_Buffer* i_block,
                                                               const uint32_t* i_rawSize,
                                                               const uint16_t* i_rect,
                                                               int16_t* o_roi);
typedef int (*BDS_IMS_VerifyIQSComplianceFunction)(void);
// o_result receives Forgeon's own 360-byte block (not to be freed; rewritten by the next call).
typedef int (*BDS_IMS_AnalyseImageForManufacturingFunction)(int i_type, const BDS_Image* i_image,
                                                            const BDS_Buffer* i_block, int i_unused,
                                                            BDS_Buffer* o_result);
// Appends the reduced black image to the caller's block in place.
typedef int (*BDS_IMS_ComputeDeviceUniformityParametersFunction)(const BDS_Image* i_black,
                                                                 BDS_Buffer* io_block);
#ifdef __cplusplus
}
#endif
