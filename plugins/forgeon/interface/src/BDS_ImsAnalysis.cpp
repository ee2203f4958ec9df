// Slot 3: measurement of the printed test target into Forgeon's own result block.
#include <stdlib.h>
#include <string.h>

#include "BDS_ImsEntryPoints.h"
#include "GeometryLib.h"
#include "IQSCompliance.h"
#include "calibration_block.h"

namespace {

const int g_i_measureTarget = 1;
// Images the measurement's int arithmetic carries.
const uint32_t g_u_maxSide = 65535;

// One buffer shared by all calls and lent to the caller. A result has to be copied before the next
// call if it is still needed, and calls must not overlap.
unsigned char g_uc_analysisResult[IQS_ANALYSIS_RESULT_SIZE];

}  // namespace

IMS_API int BDS_IMS_AnalyseImageForManufacturing(int i_type, const BDS_Image* i_image,
                                                 const BDS_Buffer* i_block, int /*i_unused*/,
                                                 BDS_Buffer* o_result) {
  if (o_result == nullptr) return IMS_ERROR_BASE + GEOMETRY_ERR_ARGUMENT;
  // Clearing and lending come before the other checks, so later refusals still hand out a zeroed
  // block of full size.
  memset(g_uc_analysisResult, 0, sizeof(g_uc_analysisResult));
  o_result->m_data = g_uc_analysisResult;
  o_result->m_size = IQS_ANALYSIS_RESULT_SIZE;
  BDS_Buffer l_model;
  const int l_read = BDS_ImsReadGeometry(i_block, &l_model);
  if (l_read != 0) return l_read;
  int l_rc = 0;
  // Other types return 0 with the cleared block, but only after the calibration block has been
  // read, so a bad block is reported for them too. The image is checked only for a measurement.
  if (i_type == g_i_measureTarget) {
    if (i_image == nullptr || i_image->m_imageData == nullptr || i_image->m_width == 0 ||
        i_image->m_height == 0 || i_image->m_width > g_u_maxSide || i_image->m_height > g_u_maxSide)
      l_rc = IMS_ERROR_BASE + GEOMETRY_ERR_ARGUMENT;
    else
      IQS_MeasureTarget(i_image->m_imageData, i_image->m_width, i_image->m_height, &l_model,
                        o_result, 0);
  }
  // The payload was allocated by the reader and is released whether or not the image was accepted.
  free(l_model.m_data);
  return l_rc;
}
