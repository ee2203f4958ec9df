// Correction of a frame with the flat-field tables and the output curve.
#include "GlobalUniformity.h"
#include "uniformity_curves.h"
#include "uniformity_state.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>

namespace {

using uniformity::ColumnOffsets;
using uniformity::GainTables;
using uniformity::k_blackOffsetThreshold;

// Scalar form in 32-bit arithmetic, used for exceptions and for reduced images. With gain 6144 and
// offset -40960, a pixel of 100 gives (614400 - 40960) >> 12 = 140. A value that the black offset
// lifts to 256 or more skips the gain and ends as 255.
inline int32_t correct(int i_v, int32_t i_blackOffset, int32_t i_gain, int32_t i_offset) {
  int32_t l_v = i_v;
  l_v += l_v < k_blackOffsetThreshold ? i_blackOffset : 0;
  const int32_t l_t = l_v < 256 ? i_gain * l_v + i_offset : l_v * 4096;
  const int32_t l_r = l_t >> 12;
  const int32_t l_low = l_r < 0 ? 0 : l_r;
  return l_low > 255 ? 255 : l_low;
}

// mean + ((gain * (v - black)) >> 12) for 16 pixels at i_x: the high half of the product
// (16 (v - black)) x gain is exactly that shift; packing to bytes clamps to 0..255.
template <bool t_offsets>
inline __m128i correct16(__m128i i_v, const int16_t* i_gain, const uint8_t* i_black,
                         const int16_t* i_offsets, __m128i i_mean) {
  // Bytes are widened to 16-bit lanes because adding an offset or subtracting the black level can
  // leave 0..255.
  const __m128i l_zero = _mm_setzero_si128();
  __m128i l_lo = _mm_unpacklo_epi8(i_v, l_zero), l_hi = _mm_unpackhi_epi8(i_v, l_zero);
  if (t_offsets) {
    const __m128i l_threshold = _mm_set1_epi16(k_blackOffsetThreshold);
    const __m128i l_cLo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(i_offsets));
    const __m128i l_cHi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(i_offsets + 8));
    // The comparison gives all ones in lanes below the threshold, so the AND keeps the offset
    // there and adds zero elsewhere.
    l_lo = _mm_add_epi16(l_lo, _mm_and_si128(_mm_cmplt_epi16(l_lo, l_threshold), l_cLo));
    l_hi = _mm_add_epi16(l_hi, _mm_and_si128(_mm_cmplt_epi16(l_hi, l_threshold), l_cHi));
  }
  const __m128i l_b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(i_black));
  // The factor 16 turns the high-half multiplication, a shift by 16, into a shift by 12. With v
  // 100, black 20, gain 6144 and mean 10: 80 * 16 * 6144 >> 16 = 120, plus 10 is 130. The
  // difference has to stay within -2048..2047, or the shift overflows its lane.
  l_lo = _mm_slli_epi16(_mm_sub_epi16(l_lo, _mm_unpacklo_epi8(l_b, l_zero)), 4);
  l_hi = _mm_slli_epi16(_mm_sub_epi16(l_hi, _mm_unpackhi_epi8(l_b, l_zero)), 4);
  const __m128i l_gLo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(i_gain));
  const __m128i l_gHi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(i_gain + 8));
  l_lo = _mm_add_epi16(_mm_mulhi_epi16(l_lo, l_gLo), i_mean);
  l_hi = _mm_add_epi16(_mm_mulhi_epi16(l_hi, l_gHi), i_mean);
  return _mm_packus_epi16(l_lo, l_hi);
}

// Pixels [i_from, i_to) of a row whose pixels are all in compact form; i_src and o_dst may be
// the same buffer (each pixel is read before it is written).
template <bool t_offsets>
void correctCompact(const unsigned char* i_src, unsigned char* o_dst, size_t i_from, size_t i_to,
                    const int16_t* i_gain, const uint8_t* i_black, const int16_t* i_offsets,
                    int32_t i_mean) {
  const __m128i l_mean = _mm_set1_epi16(static_cast<int16_t>(i_mean));
  size_t l_x = i_from;
  // Loads and stores are unaligned because a run may start at any column. Only full groups of 16
  // go through here, so nothing at or beyond i_to is read or written.
  for (; l_x + 16 <= i_to; l_x += 16) {
    const __m128i l_v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(i_src + l_x));
    // Without offsets i_offsets is null, so no pointer arithmetic is done on it.
    const __m128i l_r = correct16<t_offsets>(l_v, i_gain + l_x, i_black + l_x,
                                             t_offsets ? i_offsets + l_x : nullptr, l_mean);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o_dst + l_x), l_r);
  }
  // The remaining pixels must come out exactly as in the vector code. Spans and exceptions decide
  // where runs start, and so which path a pixel takes; a different rounding would show at those
  // borders. Both paths round down for negative products.
  for (; l_x < i_to; ++l_x) {
    const int32_t l_v =
        i_src[l_x] + (t_offsets && i_src[l_x] < k_blackOffsetThreshold ? i_offsets[l_x] : 0);
    const int32_t l_r = i_mean + ((i_gain[l_x] * (l_v - i_black[l_x])) >> 12);
    o_dst[l_x] = static_cast<unsigned char>(l_r < 0 ? 0 : (l_r > 255 ? 255 : l_r));
  }
}

// Splits the segment at the pixels listed as exceptions: the runs between them use the compact
// tables, and each exception uses its own 32-bit gain and offset. The template parameter settles
// once per row whether black offsets apply, instead of once per pixel.
template <bool t_offsets>
void correctRow(const GainTables& i_t, const int16_t* i_offsets, size_t i_row, int i_x0, int i_x1,
                const unsigned char* i_src, unsigned char* o_dst) {
  // Exceptions are indexed over the whole frame, whereas the shifted pointers below are indexed by
  // column; i_row converts between the two.
  const size_t l_first = i_row + static_cast<size_t>(i_x0);
  const size_t l_end = i_row + static_cast<size_t>(i_x1);
  // Shifted so that index x of the segment's pointers is frame column x.
  const unsigned char* l_src = i_src - i_x0;
  unsigned char* l_dst = o_dst - i_x0;
  const int16_t* l_gain = i_t.m_gain.get() + i_row;
  const uint8_t* l_black = i_t.m_black.get() + i_row;
  // The binary search needs m_exceptions in ascending order of m_index. It finds the first one at
  // or after the start of the segment.
  auto l_e = std::lower_bound(
      i_t.m_exceptions.begin(), i_t.m_exceptions.end(), l_first,
      [](const uniformity::Exception& i_ex, size_t i_i) { return i_ex.m_index < i_i; });
  size_t l_x = static_cast<size_t>(i_x0);
  // With exceptions at columns 5 and 9 in the segment [0, 20), the runs are [0, 5), [6, 9) and
  // [10, 20). Neighbouring exceptions give an empty run, which correctCompact passes over.
  for (; l_e != i_t.m_exceptions.end() && l_e->m_index < l_end; ++l_e) {
    const size_t l_at = l_e->m_index - i_row;
    correctCompact<t_offsets>(l_src, l_dst, l_x, l_at, l_gain, l_black, i_offsets, i_t.m_blackMean);
    l_dst[l_at] = static_cast<unsigned char>(
        correct(l_src[l_at], t_offsets ? i_offsets[l_at] : 0, l_e->m_gain, l_e->m_offset));
    l_x = l_at + 1;
  }
  correctCompact<t_offsets>(l_src, l_dst, l_x, static_cast<size_t>(i_x1), l_gain, l_black,
                            i_offsets, i_t.m_blackMean);
}

}  // namespace

namespace uniformity {

// i_src and o_dst point at column i_x0, not at the start of the row. No lock is taken here: the
// callers hold it for the whole frame. A null i_map means no output curve.
void correctRowSegment(const State& i_state, const unsigned char* i_map, int i_y, int i_x0,
                       int i_x1, const unsigned char* i_src, unsigned char* o_dst) {
  const GainTables& l_t = i_state.m_tables;
  const ColumnOffsets& l_c = i_state.m_blackOffset;
  const size_t l_row = static_cast<size_t>(i_y) * static_cast<size_t>(l_t.m_width);
  // Offsets of another size (a mode-1 computation after a size change) count as zero.
  if (l_c.m_bands && l_c.m_width == l_t.m_width && l_c.m_height == l_t.m_height)
    correctRow<true>(l_t, l_c.row(i_y), l_row, i_x0, i_x1, i_src, o_dst);
  else
    correctRow<false>(l_t, nullptr, l_row, i_x0, i_x1, i_src, o_dst);
  // The curve is a second pass over o_dst, since it maps corrected values and not source values.
  if (i_map)
    for (int l_i = 0; l_i < i_x1 - i_x0; ++l_i) o_dst[l_i] = i_map[o_dst[l_i]];
}

}  // namespace uniformity

int GlobalUniformity_ApplySpans(unsigned char* io_image, int i_width, int i_height,
                                const int32_t* i_spans, int i_outside) {
  using uniformity::State;
  State& l_s = uniformity::state();
  // Shared, so several frames can be corrected at once; it is held until return, so that one frame
  // is not corrected with two sets of tables.
  std::shared_lock<std::shared_mutex> l_guard(l_s.m_lock);
  // Tested before the arguments: without tables even a null image gives GU_ERR_STATE.
  if (!l_s.m_computed) return GU_ERR_STATE;
  if (!io_image || !i_spans) return GU_ERR_ARGUMENT;
  if (i_width != l_s.m_tables.m_width || i_height != l_s.m_tables.m_height) return GU_ERR_SIZE;
  unsigned char l_map[256];
  uniformity::buildOutputMap(l_s.m_outputType.load(), l_s.m_toneCurve, l_map);
  // With no curve wanted, a null pointer saves the lookup for each pixel.
  const unsigned char* l_curve = l_s.m_outputType.load() != GU_OUTPUT_NONE ? l_map : nullptr;
  for (int l_y = 0; l_y < i_height; ++l_y) {
    // Clamps the span to the row and turns an inverted one into an empty one. For a width of 100,
    // {-5, 10} becomes [0, 10), {90, 120} becomes [90, 100) and {60, 40} becomes [60, 60). Inside
    // and outside calls clamp alike, so together they cover each pixel once.
    const int l_begin = std::min(std::max(i_spans[2 * l_y], 0), i_width);
    const int l_end = std::min(std::max(i_spans[2 * l_y + 1], l_begin), i_width);
    unsigned char* l_row = io_image + static_cast<size_t>(l_y) * static_cast<size_t>(i_width);
    if (!i_outside) {
      if (l_begin < l_end)
        uniformity::correctRowSegment(l_s, l_curve, l_y, l_begin, l_end, l_row + l_begin,
                                      l_row + l_begin);
      continue;
    }
    // With an empty span the whole row lies outside, so it is corrected as one segment and not cut
    // at l_begin.
    if (l_begin == l_end) {
      uniformity::correctRowSegment(l_s, l_curve, l_y, 0, i_width, l_row, l_row);
      continue;
    }
    // The outside of a span is up to two pieces; one that touches a border of the frame leaves
    // only the other.
    if (l_begin > 0) uniformity::correctRowSegment(l_s, l_curve, l_y, 0, l_begin, l_row, l_row);
    if (l_end < i_width)
      uniformity::correctRowSegment(l_s, l_curve, l_y, l_end, i_width, l_row + l_end,
                                    l_row + l_end);
  }
  return GU_OK;
}

int GlobalUniformity_Apply(const unsigned char* i_src, unsigned char* o_dst, int i_width,
                           int i_height, int i_step) {
  using uniformity::State;
  State& l_s = uniformity::state();
  std::shared_lock<std::shared_mutex> l_guard(l_s.m_lock);
  if (!l_s.m_computed) return GU_ERR_STATE;
  if (!i_src || !o_dst) return GU_ERR_ARGUMENT;
  // Accepts 1 and the even numbers from 2 to 16.
  if (i_step != 1 && (i_step < 2 || i_step > 16 || i_step % 2 != 0)) return GU_ERR_ARGUMENT;
  if (i_width != l_s.m_tables.m_width || i_height != l_s.m_tables.m_height) return GU_ERR_SIZE;

  unsigned char l_map[256];
  uniformity::buildOutputMap(l_s.m_outputType.load(), l_s.m_toneCurve, l_map);
  const bool l_curve = l_s.m_outputType.load() != GU_OUTPUT_NONE;
  const size_t l_w = static_cast<size_t>(i_width);

  // Full size goes row by row through the same segment code as ApplySpans, which makes the two
  // agree pixel for pixel.
  if (i_step == 1) {
    for (int l_y = 0; l_y < i_height; ++l_y)
      uniformity::correctRowSegment(l_s, l_curve ? l_map : nullptr, l_y, 0, i_width,
                                    i_src + static_cast<size_t>(l_y) * l_w,
                                    o_dst + static_cast<size_t>(l_y) * l_w);
    return GU_OK;
  }

  // Offsets of another size (a mode-1 computation after a size change) count as zero.
  const ColumnOffsets& l_offsets = l_s.m_blackOffset;
  const bool l_haveBlack = l_offsets.m_bands && l_offsets.m_width == i_width &&
                           l_offsets.m_height == i_height;
  // Integer division drops an incomplete last step: width 101 with step 4 gives 25 columns, taken
  // from 0, 4, up to 96.
  const int l_outW = i_width / i_step, l_outH = i_height / i_step;
  size_t l_out = 0;
  for (int l_y = 0; l_y < l_outH; ++l_y) {
    const size_t l_row = static_cast<size_t>(l_y) * static_cast<size_t>(i_step) * l_w;
    for (int l_x = 0; l_x < l_outW; ++l_x, ++l_out) {
      // l_out is never greater than l_i, so with a shared buffer a write cannot destroy a source
      // pixel that is still to be read.
      const size_t l_i = l_row + static_cast<size_t>(l_x) * static_cast<size_t>(i_step);
      int32_t l_gain, l_offset;
      // Sampled pixels are not adjacent, so each is looked up singly and goes through correct()
      // instead of the vector code.
      l_s.m_tables.at(l_i, &l_gain, &l_offset);
      // The map is used here for every output type, so for GU_OUTPUT_NONE buildOutputMap has to
      // supply the identity if both step paths are to agree.
      o_dst[l_out] =
          l_map[correct(i_src[l_i], l_haveBlack ? l_offsets.at(l_i) : 0, l_gain, l_offset)];
    }
  }
  return GU_OK;
}
