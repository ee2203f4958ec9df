/*
 * Analyses an image either as it is or, for a raw image, with calibration parameters computed from
 * that same image first. Both exported functions log their entry and return code, and both give
 * ERROR_UNAVAILABLE_SERVICE while g_i_reservedServices is zero. The raw path keeps its calibration
 * in a temporary buffer that lasts for one call.
 */
#include <stdlib.h>

#include "BDS_Binding.h"
#include "BDS_Halcore.h"
#include "BDS_Log.h"
#include "BDS_ProcessData.h"
#include "BDS_SDKManufacturing.h"

BDS_API int BDS_AnalyseImage(int i_analysisType, const BDS_Image* i_image, int i_value,
                             BDS_Buffer* o_result) {
  BDS_LOG(1, "Entering BDS_AnalyseImage.\n");
  int l_result = ERROR_UNAVAILABLE_SERVICE;
  if (g_i_reservedServices)
    l_result =
        BDS_ICS_Wrapper_AnalyseImageForExploitation(i_analysisType, i_image, i_value, o_result);
  BDS_LOG(1, "Exiting BDS_AnalyseImage with return code %d.\n", l_result);
  return l_result;
}

namespace {
int BDS_AnalyseThroughCalibration(int i_analysisType, const BDS_Image* i_raw, int i_outputWidth,
                                  int i_outputHeight, int i_value, BDS_Buffer* o_result) {
  if (!g_i_reservedServices) return ERROR_UNAVAILABLE_SERVICE;
  // Zero-filled scratch block for the calibration. From here on there is a single way out, so the
  // free below covers both success and failure.
  BDS_Buffer l_scratch = {BDS_CALIBRATION_BUFFER_SIZE,
                          static_cast<unsigned char*>(calloc(1, BDS_CALIBRATION_BUFFER_SIZE))};
  if (!l_scratch.m_data) return IE_MEMORY_ERROR_00;
  int l_result = BDS_IMS_Wrapper_ComputeDeviceCalibrationParameters(i_raw, &l_scratch,
                                                                    i_outputWidth, i_outputHeight);
  // The calibration code is judged by BDS_IsUsableCalibration rather than compared with 0. If it
  // is refused, the analysis is skipped and that code is returned; otherwise the analysis result
  // replaces it.
  if (BDS_IsUsableCalibration(l_result)) {
    l_result = BDS_IMS_Wrapper_AnalyseImageForManufacturing(i_analysisType, i_raw, &l_scratch,
                                                            i_value, o_result);
  } else {
    BDS_LOG(1, "Exiting BDS_AnalyseRawImage: calibration of the raw image failed.\n");
  }
  free(l_scratch.m_data);
  return l_result;
}
}  // namespace

BDS_API int BDS_AnalyseRawImage(int i_analysisType, const BDS_Image* i_raw, int i_outputWidth,
                                int i_outputHeight, int i_value, BDS_Buffer* o_result) {
  BDS_LOG(1, "Entering BDS_AnalyseRawImage.\n");
  int l_result = BDS_AnalyseThroughCalibration(i_analysisType, i_raw, i_outputWidth, i_outputHeight,
                                               i_value, o_result);
  BDS_LOG(1, "Exiting BDS_AnalyseRawImage with return code %d.\n", l_result);
  return l_result;
}
