// The entry points without a session: image analysis and the single-finger crop.
#include <stdlib.h>

#include "BDS_IcsEntryPoints.h"
#include "BDS_IcsSessionData.h"

namespace {
const int g_i_analysisResultSize = 360;
const int g_i_crossAnalysis = 1;
// Cross detection is not part of this build: a cross analysis fails with its first code.
const int g_i_crossDetectionUnavailable = -1;

const int g_i_cropSourceWidth = 1600;
const int g_i_cropSourceHeight = 1500;
const int g_i_cropArgument = -3;
// The crop is not part of this build: it answers as if its working buffer could not be had.
const int g_i_cropUnavailable = -2;
}  // namespace

ICS_API int BDS_ICS_AnalyseImageForExploitation(int i_analysisType, const BDS_Image*, int,
                                                BDS_Buffer* o_result) {
  if (!o_result) return ICS_BASE_CROSS_DETECTION + g_i_crossDetectionUnavailable;
  o_result->m_data = static_cast<unsigned char*>(calloc(1, g_i_analysisResultSize));
  o_result->m_size = o_result->m_data ? g_i_analysisResultSize : 0;
  if (i_analysisType != g_i_crossAnalysis) return 0;
  return ICS_BASE_CROSS_DETECTION + g_i_crossDetectionUnavailable;
}

ICS_API int BDS_ICS_ProcessBitmap(const unsigned char* i_source, int i_width, int i_height,
                                  unsigned char* o_destination) {
  if (!i_source || !o_destination || i_width != g_i_cropSourceWidth ||
      i_height != g_i_cropSourceHeight)
    return g_i_cropArgument;
  return g_i_cropUnavailable;
}
