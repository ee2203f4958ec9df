/*
 * Reports the output sizes of acquisition areas 1 and 3 from the device's process data, which is
 * looked up only once the handle has passed its check.
 */
#include "BDS_SDKInformation.h"

#include "BDS_Devices.h"
#include "BDS_Halcore.h"
#include "BDS_Log.h"
#include "BDS_SDKServices.h"

namespace {
const int g_i_areaWidth = 2;
const int g_i_areaHeight = 3;
}

BDS_API int BDS_GetImageSizeInformations(int i_handle, BDS_ImageSizeInformations* o_sizes) {
  BDS_LOG(1, "Entering BDS_GetImageSizeInformations.\n");
  int l_result = BDS_CheckServiceHandle(i_handle, "BDS_GetImageSizeInformations");
  if (l_result != RC_OK) return l_result;
  if (!o_sizes) return RC_INVALID_DEVICE_HANDLE;
  const BDS_ProcessData& l_data = *BDS_GetProcessData(i_handle);
  uint32_t l_width = l_data.m_setup.m_outputArea[0][g_i_areaWidth];
  uint32_t l_height = l_data.m_setup.m_outputArea[0][g_i_areaHeight];
  // A mode of 0 or below counts as 1, which keeps the divisions below from dividing by zero. Mode
  // 4 turns 1600 x 1500 into 400 x 375; remainders are dropped.
  uint32_t l_sampling = l_data.m_settings.m_directSamplingMode > 0
                            ? static_cast<uint32_t>(l_data.m_settings.m_directSamplingMode)
                            : 1;
  o_sizes->m_words[0] = l_width / l_sampling;
  o_sizes->m_words[1] = l_height / l_sampling;
  o_sizes->m_words[2] = l_width;
  o_sizes->m_words[3] = l_height;
  // Index 2 is area 3, counted from zero. Words 4 and 5 keep whatever the caller had in them.
  o_sizes->m_words[6] = l_data.m_setup.m_outputArea[2][g_i_areaWidth];
  o_sizes->m_words[7] = l_data.m_setup.m_outputArea[2][g_i_areaHeight];
  BDS_LOG(1, "Exiting BDS_GetImageSizeInformations with return code 0.\n");
  return RC_OK;
}
