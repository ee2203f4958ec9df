// The entry points without a session: image analysis and the single-finger crop.
#include <stdlib.h>

#include "BDS_IcsEntryPoints.h"
#include "BDS_IcsSessionData.h"
#include "CrossDetection.h"
#include "DTPR_Crop.h"

namespace {
const int g_i_analysisResultSize = 360;
const int g_i_crossAnalysis = 1;
// A block that could not be allocated: cross detection's own code for a missing block.
const int g_i_crossDetectionNoBlock = -1;

const int g_i_cropSourceWidth = 1600;
const int g_i_cropSourceHeight = 1500;
const int g_i_cropArgument = -3;
}  // namespace

// The result block is allocated before the type is looked at, so a type that is not analysed still
// gets 360 zeroed bytes and 0. The caller owns the block: no pointer to it is kept here, and what
// o_result->m_data held before is overwritten without being freed.
ICS_API int BDS_ICS_AnalyseImageForExploitation(int i_analysisType, const BDS_Image* i_image, int,
                                                BDS_Buffer* o_result) {
  if (!o_result) return ICS_BASE_CROSS_DETECTION + g_i_crossDetectionNoBlock;
  o_result->m_data = static_cast<unsigned char*>(calloc(1, g_i_analysisResultSize));
  o_result->m_size = o_result->m_data ? g_i_analysisResultSize : 0;
  if (i_analysisType != g_i_crossAnalysis) return 0;
  // A null image is reported like an error of the library: -1 becomes -80000 - 1 = -80001. The
  // block stays allocated on these errors too.
  const int l_rc =
      i_image ? CrossDetection_Analyse(i_image->m_imageData, static_cast<int>(i_image->m_width),
                                       static_cast<int>(i_image->m_height), nullptr, o_result, 0)
              : g_i_crossDetectionNoBlock;
  return l_rc ? ICS_BASE_CROSS_DETECTION + l_rc : 0;
}

ICS_API int BDS_ICS_ProcessBitmap(const unsigned char* i_source, int i_width, int i_height,
                                  unsigned char* o_destination) {
  // Only the exact 1600 x 1500 size is accepted, and -3 goes back without a base, unlike the
  // analysis codes above.
  if (!i_source || !o_destination || i_width != g_i_cropSourceWidth ||
      i_height != g_i_cropSourceHeight)
    return g_i_cropArgument;
  return DTPR_CropBitmap(nullptr, i_source, i_width, i_height, o_destination, DTPR_CROP_WIDTH,
                         DTPR_CROP_HEIGHT);
}
