// Segmentation of one quarter-size detection frame: contrast score, label image at an eighth
// of the output size, finger regions, their scores, positions and boxes.
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "DTPR_SegmentSteps.h"
#include "qmx.h"

namespace {

const int kBorder = 5;

// Work buffers of one segmentation, released together.
struct Buffers {
  unsigned char* m_bordered = nullptr;
  unsigned char* m_filtered = nullptr;
  unsigned char* m_labelImage = nullptr;
  unsigned char* m_binary = nullptr;
  unsigned char* m_closed = nullptr;
  uint16_t* m_labels = nullptr;
  uint16_t* m_closedLabels = nullptr;
  DTPR_Region* m_regions = nullptr;
  int* m_join = nullptr;
  ~Buffers() {
    free(m_bordered);
    free(m_filtered);
    free(m_labelImage);
    free(m_binary);
    free(m_closed);
    free(m_labels);
    free(m_closedLabels);
    free(m_regions);
    free(m_join);
  }
};

// 5 x 5 median over a copy with a replicated 5-pixel border. libqmx's median reads columns
// x - anchor.x .. x - anchor.x + 4; with the anchor at (0, 0) and the source pointer on the
// copy's (5, 5), the window of pixel (x, y) has that pixel at its top left corner.
int medianFilter(const unsigned char* i_image, int i_rows, int i_cols, Buffers& io_buffers) {
  const int l_step = i_cols + 2 * kBorder;
  io_buffers.m_bordered = (unsigned char*)malloc((size_t)l_step * (i_rows + 2 * kBorder));
  io_buffers.m_filtered = (unsigned char*)malloc((size_t)i_cols * i_rows);
  if (io_buffers.m_bordered == nullptr || io_buffers.m_filtered == nullptr) return DTPR_ERR_MEMORY;
  const IppiSize l_size = {i_cols, i_rows};
  const IppiSize l_borderedSize = {l_step, i_rows + 2 * kBorder};
  if (ippiCopyReplicateBorder_8u_C1R(i_image, i_cols, l_size, io_buffers.m_bordered, l_step,
                                     l_borderedSize, kBorder, kBorder) != 0) {
    return DTPR_ERR_SEGMENTATION;
  }
  const IppiSize l_mask = {5, 5};
  const IppiPoint l_anchor = {0, 0};
  if (ippiFilterMedian_8u_C1R(io_buffers.m_bordered + (size_t)kBorder * l_step + kBorder, l_step,
                              io_buffers.m_filtered, i_cols, l_size, l_mask, l_anchor) != 0) {
    return DTPR_ERR_SEGMENTATION;
  }
  return DTPR_OK;
}

// Threshold of the label image: the mean of its pixels below 255, plus 3 below 250.
int meanThreshold(const unsigned char* i_image, int64_t i_pixels) {
  int64_t l_sum = 0;
  int64_t l_count = 0;
  for (int64_t i = 0; i < i_pixels; ++i) {
    if (i_image[i] < 255) {
      l_sum += i_image[i];
      ++l_count;
    }
  }
  if (l_count == 0) return 3;
  const int l_mean = (int)(l_sum / l_count);
  return l_mean < 250 ? l_mean + 3 : l_mean;
}

int countRegions(const DTPR_Region* i_regions, int i_count) {
  int l_n = 0;
  for (int i = 0; i < i_count; ++i) l_n += i_regions[i].m_pixels > 0;
  return l_n;
}

// Regions of more than 300 pixels with no other such region near their centre.
int countIsolatedLarge(const DTPR_Region* i_regions, int i_count) {
  int l_isolated = 0;
  for (int i = 0; i < i_count; ++i) {
    if (i_regions[i].m_pixels <= 300) continue;
    bool l_alone = true;
    for (int j = 0; j < i_count && l_alone; ++j) {
      if (j == i || i_regions[j].m_pixels <= 300) continue;
      if (abs(i_regions[i].m_meanCol - i_regions[j].m_meanCol) < 33 &&
          abs(i_regions[i].m_meanRow - i_regions[j].m_meanRow) < 33) {
        l_alone = false;
      }
    }
    l_isolated += l_alone;
  }
  return l_isolated;
}

// Size of the closing that joins the pieces of a finger: less when the expected number of large
// regions is already there, none when every region is large. i_regions is sorted by size.
int closingSize(const DTPR_Region* i_regions, int i_count, int i_fingers) {
  const int l_regions = countRegions(i_regions, i_count);
  int l_size = 5;
  if (l_regions >= i_fingers - 1 && i_fingers - 1 < i_count &&
      i_regions[i_fingers - 1].m_pixels > 300) {
    l_size = 3;
  }
  if (l_regions <= 4 && l_regions > 0 && i_regions[l_regions - 1].m_pixels > 300) l_size = 1;
  return l_size;
}

int closeBinary(const unsigned char* i_binary, int i_rows, int i_cols, int i_size,
                unsigned char* o_closed) {
  unsigned char l_ones[25];
  memset(l_ones, 1, sizeof(l_ones));
  const IppiSize l_roi = {i_cols, i_rows};
  const IppiSize l_mask = {i_size, i_size};
  const IppiPoint l_anchor = {i_size / 2, i_size / 2};
  IppiMorphAdvState* l_state = nullptr;
  if (ippiMorphAdvInitAlloc_8u_C1R(&l_state, l_roi, l_ones, l_mask, l_anchor) != 0) {
    return DTPR_ERR_SEGMENTATION;
  }
  const IppStatus l_status = ippiMorphCloseBorder_8u_C1R(i_binary, i_cols, o_closed, i_cols, l_roi,
                                                         ippBorderRepl, l_state);
  ippiMorphAdvFree(l_state);
  return l_status == 0 ? DTPR_OK : DTPR_ERR_SEGMENTATION;
}

// Discards regions too wide or too tall for a finger, and strips along the edge of the image.
void pruneShapes(const uint16_t* i_labels, int i_rows, int i_cols, int i_closing,
                 DTPR_Region* io_regions, int i_count, int* io_edgeCounts) {
  const int l_d = i_closing / 2;
  for (int i = 0; i < i_count; ++i) io_edgeCounts[i] = 0;
  if (l_d < i_rows && l_d < i_cols) {
    for (int x = 0; x < i_cols; ++x) {
      ++io_edgeCounts[i_labels[(size_t)l_d * i_cols + x]];
      ++io_edgeCounts[i_labels[(size_t)(i_rows - 1 - l_d) * i_cols + x]];
    }
    for (int y = 0; y < i_rows; ++y) {
      ++io_edgeCounts[i_labels[(size_t)y * i_cols + l_d]];
      ++io_edgeCounts[i_labels[(size_t)y * i_cols + i_cols - 1 - l_d]];
    }
  }
  for (int l = 1; l < i_count; ++l) {
    DTPR_Region& r = io_regions[l];
    if (r.m_pixels >= 2 &&
        (r.m_maxCol - r.m_minCol > i_cols * 3 / 4 || r.m_maxRow - r.m_minRow > i_rows * 7 / 8)) {
      r.m_pixels = 0;
    }
    const bool l_nearEdge = r.m_meanRow < i_rows / 25 || r.m_meanRow >= i_rows - i_rows / 25 ||
                            r.m_meanCol < i_cols / 25 || r.m_meanCol >= i_cols - i_cols / 25;
    if (2 * io_edgeCounts[l] > i_rows && l_nearEdge) r.m_pixels = 0;
  }
}

// Steps 3 to 10: label image, threshold, labelling with or without a closing. The mask gets
// the labels' low bytes; *o_final points at the labelling kept.
int labelFrame(const unsigned char* i_filtered, int i_rows, int i_cols, int i_fingers,
               Buffers& io_buf, unsigned char* o_mask, int* o_labelCount, int* o_closing,
               const uint16_t** o_final) {
  const int l_lc = i_cols / 2;
  const int l_lr = i_rows / 2;
  const int64_t l_pixels = (int64_t)l_lc * l_lr;
  io_buf.m_labelImage = (unsigned char*)malloc((size_t)l_pixels);
  io_buf.m_binary = (unsigned char*)malloc((size_t)l_pixels);
  io_buf.m_closed = (unsigned char*)malloc((size_t)l_pixels);
  io_buf.m_labels = (uint16_t*)malloc((size_t)l_pixels * sizeof(uint16_t));
  io_buf.m_closedLabels = (uint16_t*)malloc((size_t)l_pixels * sizeof(uint16_t));
  // Region records and join map are sized for the larger of the two labellings.
  const size_t l_maxLabels = (size_t)std::min<int64_t>(l_pixels, 65536) + 1;
  io_buf.m_regions = (DTPR_Region*)malloc(l_maxLabels * sizeof(DTPR_Region));
  io_buf.m_join = (int*)malloc(l_maxLabels * sizeof(int));
  if (io_buf.m_labelImage == nullptr || io_buf.m_binary == nullptr || io_buf.m_closed == nullptr ||
      io_buf.m_labels == nullptr || io_buf.m_closedLabels == nullptr ||
      io_buf.m_regions == nullptr || io_buf.m_join == nullptr) {
    return DTPR_ERR_MEMORY;
  }
  // Label image: half of the filtered frame. libqmx's resize samples the source at x / 0.5
  // without half-pixel centring, so each pixel is the filtered pixel (2x, 2y).
  const IppiSize l_size = {i_cols, i_rows};
  const IppiRect l_roi = {0, 0, i_cols, i_rows};
  const IppiSize l_labelSize = {l_lc, l_lr};
  memset(io_buf.m_labelImage, 255, (size_t)l_pixels);
  if (ippiResize_8u_C1R(i_filtered, l_size, i_cols, l_roi, io_buf.m_labelImage, l_lc, l_labelSize,
                        0.5, 0.5, IPPI_INTER_LINEAR) != 0) {
    return DTPR_ERR_SEGMENTATION;
  }
  DTPR_Threshold(io_buf.m_labelImage, l_lr, l_lc, meanThreshold(io_buf.m_labelImage, l_pixels),
                 io_buf.m_binary);
  int l_labels = DTPR_Label(io_buf.m_binary, l_lr, l_lc, io_buf.m_labels);
  if (l_labels < 0) return l_labels;
  int l_rc = DTPR_BuildRegions(io_buf.m_labels, l_lr, l_lc, l_labels, io_buf.m_regions);
  if (l_rc != DTPR_OK) return l_rc;
  DTPR_SortBySize(io_buf.m_regions, l_labels);
  const int l_isolated = countIsolatedLarge(io_buf.m_regions, l_labels);
  *o_closing = closingSize(io_buf.m_regions, l_labels, i_fingers);

  *o_final = io_buf.m_labels;
  if (*o_closing > 1) {
    l_rc = closeBinary(io_buf.m_binary, l_lr, l_lc, *o_closing, io_buf.m_closed);
    if (l_rc != DTPR_OK) return l_rc;
    const int l_closedCount = DTPR_Label(io_buf.m_closed, l_lr, l_lc, io_buf.m_closedLabels);
    if (l_closedCount < 0) return l_closedCount;
    // The closing may glue separate fingers together: keep the plain labelling then.
    if (!(l_isolated < 4 && l_closedCount - 1 < l_isolated)) {
      *o_final = io_buf.m_closedLabels;
      l_labels = l_closedCount;
    }
  }
  for (int64_t i = 0; i < l_pixels; ++i) o_mask[i] = (unsigned char)(*o_final)[i];
  *o_labelCount = l_labels;
  return DTPR_OK;
}

// Steps 11 to 15: regions of the kept labelling, pruned and merged, and the scored candidates.
// Fills the view with the labels joined by the merges.
int findCandidates(const unsigned char* i_image, int i_rows, int i_cols, Buffers& io_buf,
                   const uint16_t* i_labels, int i_labelCount, int i_closing,
                   DTPR_Candidates* o_candidates, int* o_rejected, DTPR_LabelView* o_view) {
  const int l_lc = i_cols / 2;
  const int l_lr = i_rows / 2;
  DTPR_Region* l_regions = io_buf.m_regions;
  int* l_join = io_buf.m_join;
  const int l_rc = DTPR_BuildRegions(i_labels, l_lr, l_lc, i_labelCount, l_regions);
  if (l_rc != DTPR_OK) return l_rc;
  // Edge counts reuse the join map's storage before the merges need it.
  pruneShapes(i_labels, l_lr, l_lc, i_closing, l_regions, i_labelCount, l_join);
  for (int l = 0; l < i_labelCount; ++l) l_join[l] = l;
  DTPR_SortBySize(l_regions, i_labelCount);
  if (countRegions(l_regions, i_labelCount) > 0) {
    DTPR_MergeRegions(l_regions, i_labelCount, l_join);
    DTPR_SortBySize(l_regions, i_labelCount);
    *o_rejected =
        DTPR_PickCandidates(l_regions, i_labelCount, i_image, i_rows, i_cols, o_candidates);
  }
  for (int l = 0; l < i_labelCount; ++l) {
    int l_root = l;
    while (l_join[l_root] != l_root) l_root = l_join[l_root];
    l_join[l] = l_root;
  }
  o_view->m_labels = i_labels;
  o_view->m_join = l_join;
  o_view->m_labelCount = i_labelCount;
  return DTPR_OK;
}

}  // namespace

int DTPR_SegmentFrame(const unsigned char* i_image, int i_rows, int i_cols,
                      DTPR_Context* io_context, int* o_frameScore, unsigned char* o_mask,
                      int* o_labelCount, int* o_rejected) {
  if (i_image == nullptr || io_context == nullptr || o_mask == nullptr || i_rows < 2 ||
      i_cols < 2) {
    return DTPR_ERR_ARGUMENT;
  }
  io_context->m_notFinger = 0;
  *o_rejected = 0;
  Buffers l_buf;
  int l_rc = medianFilter(i_image, i_rows, i_cols, l_buf);
  if (l_rc != DTPR_OK) return l_rc;
  l_rc = DTPR_ContrastScore(l_buf.m_filtered, i_cols, i_rows, o_frameScore);
  if (l_rc != DTPR_OK) return l_rc;

  DTPR_Candidates l_candidates;
  l_candidates.m_count = 0;
  l_candidates.m_kept = 0;
  DTPR_LabelView l_view = {nullptr, nullptr, 0, i_rows / 2, i_cols / 2};
  // A frame that scores as empty is not searched for regions.
  if (*o_frameScore < io_context->m_params.m_presence) {
    int l_closing = 0;
    const uint16_t* l_final = nullptr;
    l_rc = labelFrame(l_buf.m_filtered, i_rows, i_cols, io_context->m_fingerCount, l_buf, o_mask,
                      o_labelCount, &l_closing, &l_final);
    if (l_rc != DTPR_OK) return l_rc;
    l_rc = findCandidates(i_image, i_rows, i_cols, l_buf, l_final, *o_labelCount, l_closing,
                          &l_candidates, o_rejected, &l_view);
    if (l_rc != DTPR_OK) return l_rc;
  }
  DTPR_CountAndPlace(io_context, &l_candidates, i_cols, o_frameScore);
  DTPR_ScaleBoxesToQuarter(&l_candidates, i_rows, i_cols, i_rows / 2, i_cols / 2);
  if (io_context->m_option) {
    l_rc = DTPR_ComputeIndicators(io_context, &l_candidates, i_image, i_rows, i_cols, &l_view);
    if (l_rc != DTPR_OK) return l_rc;
  }
  DTPR_SetFingerBoxes(io_context, &l_candidates, i_rows, i_cols);
  return DTPR_OK;
}
