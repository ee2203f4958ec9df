// Morphological closing (dilation, then erosion) with replicated borders. A rectangular
// structuring element of ones runs as two separable passes; any other mask pixel by pixel.
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <vector>

#include "qmx_check.h"
#include "qmx_cpu.h"
#include "qmx_filter.h"
#include "qmx_interp.h"
#include "qmx_morph_avx2.h"
#include "qmx_morph_kernel.h"

// Closes 8-bit images in two passes over one preallocated state: Pass<MaxOp> writes the dilated
// image into m_stage, then Pass<MinOp> erodes m_stage into the destination. Init checks the mask,
// copies it and decides once whether the separable route applies; Pass branches on that flag. The
// struct heads a single heap block that also holds the three buffers it points to, so one free
// releases everything. Both m_stage and m_line are scratch rewritten by calls, so two calls must
// not share a state at the same time.
struct IppiMorphAdvState {
  IppiSize m_roi;
  IppiSize m_maskSize;
  IppiPoint m_anchor;
  bool m_rectangle;  // every mask byte nonzero
  Ipp8u* m_mask;     // maskSize bytes
  Ipp8u* m_stage;    // roi bytes: the dilated image
  Ipp8u* m_line;     // one padded row
};

namespace {

struct Layout {
  size_t m_mask, m_stage, m_line, m_total;
};

// Places the mask, stage and line buffers one after another behind the struct; they hold bytes, so
// no padding is needed. For a 4 x 3 region and a 3 x 3 mask the total is the struct size + 9 + 12
// + 7. Returns false, leaving o_l untouched, for a non-positive dimension or a total too large.
bool MakeLayout(IppiSize i_roi, IppiSize i_mask, Layout* o_l) {
  if (i_roi.width <= 0 || i_roi.height <= 0 || i_mask.width <= 0 || i_mask.height <= 0)
    return false;
  // Widened before multiplying, because the product of two ints can exceed 32 bits.
  const uint64_t l_area = (uint64_t)i_roi.width * (uint64_t)i_roi.height;
  const uint64_t l_mask = (uint64_t)i_mask.width * (uint64_t)i_mask.height;
  const uint64_t l_line = (uint64_t)i_roi.width + (uint64_t)i_mask.width;
  const uint64_t l_total = sizeof(IppiMorphAdvState) + l_mask + l_area + l_line;
  // The total is reported through an int, so it must fit in one.
  if (l_total > 0x7FFFFFFFu) return false;
  o_l->m_mask = sizeof(IppiMorphAdvState);
  o_l->m_stage = o_l->m_mask + (size_t)l_mask;
  o_l->m_line = o_l->m_stage + (size_t)l_area;
  o_l->m_total = (size_t)l_total;
  return true;
}

// kMax selects the row kernel at compile time for RectanglePass, while Apply serves MaskPass one
// pixel at a time.
struct MaxOp {
  static constexpr bool kMax = true;
  static Ipp8u Apply(Ipp8u i_a, Ipp8u i_b) { return i_a > i_b ? i_a : i_b; }
};
struct MinOp {
  static constexpr bool kMax = false;
  static Ipp8u Apply(Ipp8u i_a, Ipp8u i_b) { return i_a < i_b ? i_a : i_b; }
};

// Chooses the kernel build at run time; both give the same bytes. i_p needs at least one row, and
// o_d must not overlap the rows.
void CombineRows(bool i_max, Ipp8u* o_d, const Ipp8u* const* i_p, int i_count, int i_n) {
  if (qmx::HasAvx2())
    qmx::CombineRowsAvx2(i_max, o_d, i_p, i_count, i_n);
  else if (i_max)
    Combine<true>(o_d, i_p, i_count, i_n);
  else
    Combine<false>(o_d, i_p, i_count, i_n);
}

// Rectangle of ones: o(x, y) = op over i, j of s(clamp(x + i - ax), clamp(y + j - ay)). Each
// output row is the column pass over the mh source rows around it (rows still in cache), then
// the row pass over that line with its ends replicated.
template <typename Op>
void RectanglePass(const IppiMorphAdvState& i_st, const Ipp8u* i_src, int i_srcStep, Ipp8u* o_dst,
                   int i_dstStep, IppiSize i_roi) {
  const int l_w = i_roi.width, l_mw = i_st.m_maskSize.width, l_ax = i_st.m_anchor.x;
  const int l_mh = i_st.m_maskSize.height, l_ay = i_st.m_anchor.y;
  Ipp8u* l_line = i_st.m_line;
  // Column results start l_ax bytes in, leaving room for the left padding. With width 4, mask
  // width 3 and anchor 1, the padded line is 1 + 4 + 1 bytes.
  Ipp8u* l_mid = l_line + l_ax;
  // Sized for the larger mask dimension because the same array serves the column pass and then the
  // row pass.
  std::vector<const Ipp8u*> l_rows((size_t)(l_mh > l_mw ? l_mh : l_mw));
  for (int l_y = 0; l_y < i_roi.height; ++l_y) {
    for (int l_j = 0; l_j < l_mh; ++l_j)
      l_rows[(size_t)l_j] =
          qmx::Row(i_src, i_srcStep, qmx::Clamp(l_y + l_j - l_ay, 0, i_roi.height - 1));
    CombineRows(Op::kMax, l_mid, l_rows.data(), l_mh, l_w);
    // Padding has to follow the column pass, whose end values it copies. Since columns are
    // combined independently, repeating the end results equals clamping x in the source.
    memset(l_line, l_mid[0], (size_t)l_ax);
    memset(l_mid + l_w, l_mid[l_w - 1], (size_t)(l_mw - 1 - l_ax));
    // Shifted views of one line turn the row pass into another row combination: entry i at x reads
    // the column result at x + i - l_ax.
    for (int l_i = 0; l_i < l_mw; ++l_i) l_rows[(size_t)l_i] = l_line + l_i;
    CombineRows(Op::kMax, qmx::Row(o_dst, i_dstStep, l_y), l_rows.data(), l_mw, l_w);
  }
}

// Any mask, pixel by pixel; the destination must not be the source.
template <typename Op>
void MaskPass(const IppiMorphAdvState& i_st, const Ipp8u* i_src, int i_srcStep, Ipp8u* o_dst,
              int i_dstStep, IppiSize i_roi) {
  for (int l_y = 0; l_y < i_roi.height; ++l_y) {
    Ipp8u* l_d = qmx::Row(o_dst, i_dstStep, l_y);
    for (int l_x = 0; l_x < i_roi.width; ++l_x) {
      // The first selected sample seeds the value; starting from 0 would make every minimum 0.
      // Init refuses an all-zero mask, so a seed is found for each pixel.
      bool l_any = false;
      Ipp8u l_v = 0;
      for (int l_j = 0; l_j < i_st.m_maskSize.height; ++l_j) {
        const Ipp8u* l_s = qmx::Row(i_src, i_srcStep,
                                    qmx::Clamp(l_y + l_j - i_st.m_anchor.y, 0, i_roi.height - 1));
        for (int l_i = 0; l_i < i_st.m_maskSize.width; ++l_i) {
          if (i_st.m_mask[l_j * i_st.m_maskSize.width + l_i] == 0) continue;
          const Ipp8u l_p = l_s[qmx::Clamp(l_x + l_i - i_st.m_anchor.x, 0, i_roi.width - 1)];
          l_v = l_any ? Op::Apply(l_v, l_p) : l_p;
          l_any = true;
        }
      }
      l_d[l_x] = l_v;
    }
  }
}

template <typename Op>
void Pass(const IppiMorphAdvState& i_st, const Ipp8u* i_src, int i_srcStep, Ipp8u* o_dst,
          int i_dstStep, IppiSize i_roi) {
  if (i_st.m_rectangle)
    RectanglePass<Op>(i_st, i_src, i_srcStep, o_dst, i_dstStep, i_roi);
  else
    MaskPass<Op>(i_st, i_src, i_srcStep, o_dst, i_dstStep, i_roi);
}

}  // namespace

// Gives the byte count of the block that InitAlloc obtains for the same sizes; InitAlloc does its
// own allocation.
IppStatus ippiMorphAdvGetSize_8u_C1R(IppiSize roiSize, IppiSize maskSize, int* pSize) {
  if (pSize == nullptr) return ippStsNullPtrErr;
  Layout l_layout;
  if (!MakeLayout(roiSize, maskSize, &l_layout)) return ippStsSizeErr;
  *pSize = (int)l_layout.m_total;
  return ippStsNoErr;
}

// Validates everything before allocating, and clears *ppState first so that a later failure leaves
// it null. The caller releases the result with ippiMorphAdvFree.
IppStatus ippiMorphAdvInitAlloc_8u_C1R(IppiMorphAdvState** ppState, IppiSize roiSize,
                                       const Ipp8u* pMask, IppiSize maskSize, IppiPoint anchor) {
  if (ppState == nullptr || pMask == nullptr) return ippStsNullPtrErr;
  *ppState = nullptr;
  Layout l_layout;
  if (!MakeLayout(roiSize, maskSize, &l_layout)) return ippStsSizeErr;
  // The anchor must lie inside the mask, or the padding lengths in RectanglePass would go
  // negative.
  if (anchor.x < 0 || anchor.x >= maskSize.width || anchor.y < 0 || anchor.y >= maskSize.height)
    return ippStsAnchorErr;
  const size_t l_maskBytes = (size_t)maskSize.width * (size_t)maskSize.height;
  if (std::all_of(pMask, pMask + l_maskBytes, [](Ipp8u i_v) { return i_v == 0; }))
    return ippStsBadArgErr;  // an empty element has no closing
  unsigned char* l_block = (unsigned char*)malloc(l_layout.m_total);
  if (l_block == nullptr) return ippStsMemAllocErr;
  // The struct sits at the start of the block, so the state pointer is also the pointer that free
  // needs.
  IppiMorphAdvState* l_st = new (l_block) IppiMorphAdvState;
  l_st->m_roi = roiSize;
  l_st->m_maskSize = maskSize;
  l_st->m_anchor = anchor;
  l_st->m_mask = l_block + l_layout.m_mask;
  l_st->m_stage = l_block + l_layout.m_stage;
  l_st->m_line = l_block + l_layout.m_line;
  // The state keeps its own copy, so the caller's mask need not outlive this call.
  memcpy(l_st->m_mask, pMask, l_maskBytes);
  // Any nonzero value counts as set: a mask mixing 1 and 255 still takes the rectangle route.
  l_st->m_rectangle = std::all_of(pMask, pMask + l_maskBytes, [](Ipp8u i_v) { return i_v != 0; });
  *ppState = l_st;
  return ippStsNoErr;
}

// A null state is accepted, since free ignores null.
IppStatus ippiMorphAdvFree(IppiMorphAdvState* pState) {
  free(pState);  // the state is one trivially destructible block
  return ippStsNoErr;
}

IppStatus ippiMorphCloseBorder_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                      IppiSize roiSize, IppiBorderType borderType,
                                      IppiMorphAdvState* pState) {
  if (pState == nullptr) return ippStsNullPtrErr;
  IppStatus l_status = qmx::CheckImage(pSrc, srcStep, roiSize, 1);
  if (l_status == ippStsNoErr) l_status = qmx::CheckImage(pDst, dstStep, roiSize, 1);
  if (l_status != ippStsNoErr) return l_status;
  // The state's region is an upper limit; a smaller image fits in the same buffers.
  if (roiSize.width > pState->m_roi.width || roiSize.height > pState->m_roi.height)
    return ippStsSizeErr;
  if (borderType != ippBorderRepl) return ippStsBorderErr;
  // The stage is packed with the current width as its step, so both passes must use the same
  // value. The source is fully read before the destination is first written.
  Pass<MaxOp>(*pState, pSrc, srcStep, pState->m_stage, roiSize.width, roiSize);
  Pass<MinOp>(*pState, pState->m_stage, roiSize.width, pDst, dstStep, roiSize);
  return ippStsNoErr;
}
