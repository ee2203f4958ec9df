// Where the fingertip window goes: the largest dark region of the quarter-size image.
#include <stdlib.h>

#include "DTPR.h"
#include "DTPR_Crop.h"

namespace {

const int g_i_reduction = 4;
const int g_i_tipRows = 120;  // reduced rows of a region taken as its fingertip
// Labels above this count (background included) are not looked at.
const int g_i_maxLabels = 15;

// Working images of the quarter-size steps, released together.
struct CropBuffers {
  // The null defaults let the destructor run even if allocate was never called, since free accepts
  // null.
  unsigned char* m_reduced = nullptr;
  unsigned char* m_filtered = nullptr;
  unsigned char* m_binary = nullptr;
  uint16_t* m_labels = nullptr;
  // Call once per object: a second call would overwrite the pointers without freeing them. After a
  // partial failure the buffers already obtained stay here for the destructor.
  bool allocate(int64_t i_pixels) {
    m_reduced = (unsigned char*)malloc((size_t)i_pixels);
    m_filtered = (unsigned char*)malloc((size_t)i_pixels);
    m_binary = (unsigned char*)malloc((size_t)i_pixels);
    m_labels = (uint16_t*)malloc((size_t)i_pixels * sizeof(uint16_t));
    return m_reduced && m_filtered && m_binary && m_labels;
  }
  ~CropBuffers() {
    free(m_reduced);
    free(m_filtered);
    free(m_binary);
    free(m_labels);
  }
};

// The label with the most pixels, the first on equal counts; 0 when there is none.
int largestRegion(const DTPR_Region* i_regions, int i_labelCount) {
  // Entry 0 is the starting candidate, so the result stays 0 unless some region records more
  // pixels than that entry does.
  int l_largest = 0;
  for (int l = 1; l < i_labelCount; ++l) {
    if (i_regions[l].m_pixels > i_regions[l_largest].m_pixels) l_largest = l;
  }
  return l_largest;
}

}  // namespace

void DTPR_CropPlaceWindow(const DTPR_Region* i_region, int i_width, int i_height, int* o_x,
                          int* o_y) {
  // The centre is (min + max) / 2 reduced pixels, times 4 for source pixels, hence a factor of 2
  // on the sum. Columns 100 to 160 give 260 * 2 - 400 = 120.
  const int64_t l_half = g_i_reduction / 2;
  int64_t l_x = ((int64_t)i_region->m_minCol + i_region->m_maxCol) * l_half - DTPR_CROP_WIDTH / 2;
  if (l_x < 0) l_x = 0;
  // A region shorter than the tip height is used whole: rows 100 to 160 end at 160, while rows 10
  // to 300 end at 130.
  const int64_t l_tipBottom = i_region->m_minRow + g_i_tipRows < i_region->m_maxRow
                                  ? (int64_t)i_region->m_minRow + g_i_tipRows
                                  : i_region->m_maxRow;
  int64_t l_y = ((int64_t)i_region->m_minRow + l_tipBottom) * l_half - DTPR_CROP_HEIGHT / 2;
  if (l_y < 0) l_y = 0;
  // The far edges are applied last and stay non-negative only if the source is at least as large
  // as the window, which DTPR_CropFindWindow checks beforehand.
  if (l_y + DTPR_CROP_HEIGHT >= i_height) l_y = i_height - DTPR_CROP_HEIGHT;
  if (l_x + DTPR_CROP_WIDTH >= i_width) l_x = i_width - DTPR_CROP_WIDTH;
  *o_x = (int)l_x;
  *o_y = (int)l_y;
}

int DTPR_CropFindWindow(const unsigned char* i_source, int i_width, int i_height, int* o_x,
                        int* o_y) {
  // The smallest accepted source, 801 x 751, still reduces to 200 x 187, so the steps below never
  // see an empty image.
  if (i_source == nullptr || o_x == nullptr || o_y == nullptr || i_width <= DTPR_CROP_WIDTH ||
      i_height <= DTPR_CROP_HEIGHT) {
    return DTPR_ERR_ARGUMENT;
  }
  const int l_width = i_width / g_i_reduction;
  const int l_height = i_height / g_i_reduction;
  const int64_t l_pixels = (int64_t)l_width * l_height;
  // Owns the four working images; its destructor frees them on every return below.
  CropBuffers l_buffers;
  if (!l_buffers.allocate(l_pixels)) return DTPR_ERR_MEMORY;

  DTPR_CropReduce(i_source, i_width, i_height, l_buffers.m_reduced);
  int l_status = DTPR_CropRankFilter(l_buffers.m_reduced, l_width, l_height, l_buffers.m_filtered);
  if (l_status != DTPR_OK) return l_status;
  const int l_threshold = DTPR_CropOtsuThreshold(l_buffers.m_filtered, l_pixels);
  // This call and the labelling and region calls take height before width, the reverse of the
  // DTPR_Crop functions.
  DTPR_Threshold(l_buffers.m_filtered, l_height, l_width, l_threshold, l_buffers.m_binary);
  int l_labelCount = DTPR_Label(l_buffers.m_binary, l_height, l_width, l_buffers.m_labels);
  // A negative count is an error code and goes to the caller unchanged.
  if (l_labelCount < 0) return l_labelCount;
  // Keeps the count within the l_regions array; with label 0 as background, labels 1 to 14 can
  // compete.
  if (l_labelCount > g_i_maxLabels) l_labelCount = g_i_maxLabels;

  DTPR_Region l_regions[g_i_maxLabels];
  l_status = DTPR_BuildRegions(l_buffers.m_labels, l_height, l_width, l_labelCount, l_regions);
  if (l_status != DTPR_OK) return l_status;
  const int l_largest = largestRegion(l_regions, l_labelCount);
  if (l_largest == 0) {
    // Nothing dark to follow: the middle of the image.
    *o_x = (i_width - DTPR_CROP_WIDTH) / 2;
    *o_y = (i_height - DTPR_CROP_HEIGHT) / 2;
    return DTPR_OK;
  }
  // The region is in reduced pixels but the sizes passed are those of the source, because the
  // corner is computed and limited in source pixels.
  DTPR_CropPlaceWindow(&l_regions[l_largest], i_width, i_height, o_x, o_y);
  return DTPR_OK;
}
