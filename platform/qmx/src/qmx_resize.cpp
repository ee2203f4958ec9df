// Legacy resize: destination pixel (x, y) samples the source region at (x / xFactor,
// y / yFactor) from its origin, with no half-pixel centring. Cubic and linear sampling are
// separable: each source row is filtered along x once (rows are cached while destination rows
// still need them), then the destination row combines those rows along y. The arithmetic is
// the point sampler's, in the same order, so the result is the same bit for bit.
#include <emmintrin.h>
#include <math.h>
#include <string.h>

#include <vector>

#include "qmx_interp.h"
#include "qmx_warp.h"

namespace {

// Destination extent along one axis: the region scaled, at most the destination size.
int ScaledExtent(int i_regionSize, double i_factor, int i_dstSize) {
  const double l_scaled = floor((double)i_regionSize * i_factor + 1e-9);
  return l_scaled < (double)i_dstSize ? (int)l_scaled : i_dstSize;
}

// Taps and weights of one destination coordinate along one axis.
struct Taps {
  int m_index[4];
  float m_w[4];  // cubic: four weights; linear: m_w[0] is the fraction
};

Taps MakeTaps(float i_s, int i_lo, int i_hi, int i_mode) {
  Taps l_t;
  const int l_i = (int)i_s;
  if (i_mode == IPPI_INTER_CUBIC) {
    qmx::CubicWeights(i_s - (float)l_i, l_t.m_w);
    for (int l_k = 0; l_k < 4; ++l_k) l_t.m_index[l_k] = qmx::Clamp(l_i - 1 + l_k, i_lo, i_hi);
  } else {
    l_t.m_w[0] = i_s - (float)l_i;
    l_t.m_index[0] = l_i;
    l_t.m_index[1] = l_i + 1 > i_hi ? i_hi : l_i + 1;
  }
  return l_t;
}

class RowCache {
 public:
  RowCache(const qmx::Source& i_s, const std::vector<Taps>& i_cols, int i_mode)
      : m_s(i_s), m_cols(i_cols), m_mode(i_mode) {
    for (auto& l_slot : m_slots) l_slot.m_values.resize(i_cols.size());
  }

  // Source row i_row filtered along x; i_keep lists the rows still wanted by the current
  // destination row, whose slots must not be reused.
  const float* Get(int i_row, const int* i_keep, int i_keepCount) {
    for (auto& l_slot : m_slots)
      if (l_slot.m_row == i_row) return l_slot.m_values.data();
    for (auto& l_slot : m_slots) {
      bool l_wanted = false;
      for (int l_k = 0; l_k < i_keepCount; ++l_k) l_wanted |= l_slot.m_row == i_keep[l_k];
      if (l_wanted) continue;
      Filter(i_row, l_slot.m_values.data());
      l_slot.m_row = i_row;
      return l_slot.m_values.data();
    }
    return nullptr;  // unreachable: four slots, at most four rows wanted
  }

 private:
  void Filter(int i_row, float* o_values) const {
    const Ipp8u* l_p = qmx::Row(m_s.m_data, m_s.m_step, i_row);
    const size_t l_n = m_cols.size();
    if (m_mode == IPPI_INTER_CUBIC) {
      for (size_t l_x = 0; l_x < l_n; ++l_x) {
        const Taps& l_t = m_cols[l_x];
        o_values[l_x] = l_t.m_w[0] * l_p[l_t.m_index[0]] + l_t.m_w[1] * l_p[l_t.m_index[1]] +
                        l_t.m_w[2] * l_p[l_t.m_index[2]] + l_t.m_w[3] * l_p[l_t.m_index[3]];
      }
    } else {
      for (size_t l_x = 0; l_x < l_n; ++l_x) {
        const Taps& l_t = m_cols[l_x];
        const Ipp8u l_a = l_p[l_t.m_index[0]];
        o_values[l_x] = l_a + l_t.m_w[0] * (float)(l_p[l_t.m_index[1]] - l_a);
      }
    }
  }

  struct Slot {
    int m_row = -1;
    std::vector<float> m_values;
  };
  const qmx::Source& m_s;
  const std::vector<Taps>& m_cols;
  int m_mode;
  Slot m_slots[4];
};

inline __m128i Round4(__m128 i_v) {
  // Round half up and saturate, as qmx::Saturate does.
  const __m128i l_i = _mm_cvttps_epi32(_mm_add_ps(i_v, _mm_set1_ps(0.5f)));
  const __m128i l_w = _mm_packs_epi32(l_i, l_i);
  return _mm_packus_epi16(l_w, l_w);
}

void CombineCubic(const float* const i_rows[4], const float i_wy[4], int i_w, Ipp8u* o_d) {
  int l_x = 0;
  const __m128 l_w0 = _mm_set1_ps(i_wy[0]), l_w1 = _mm_set1_ps(i_wy[1]);
  const __m128 l_w2 = _mm_set1_ps(i_wy[2]), l_w3 = _mm_set1_ps(i_wy[3]);
  for (; l_x + 4 <= i_w; l_x += 4) {
    __m128 l_v = _mm_mul_ps(l_w0, _mm_loadu_ps(i_rows[0] + l_x));
    l_v = _mm_add_ps(l_v, _mm_mul_ps(l_w1, _mm_loadu_ps(i_rows[1] + l_x)));
    l_v = _mm_add_ps(l_v, _mm_mul_ps(l_w2, _mm_loadu_ps(i_rows[2] + l_x)));
    l_v = _mm_add_ps(l_v, _mm_mul_ps(l_w3, _mm_loadu_ps(i_rows[3] + l_x)));
    const int l_bytes = _mm_cvtsi128_si32(Round4(l_v));
    memcpy(o_d + l_x, &l_bytes, sizeof l_bytes);
  }
  for (; l_x < i_w; ++l_x) {
    float l_v = 0.0f;
    for (int l_k = 0; l_k < 4; ++l_k) l_v += i_wy[l_k] * i_rows[l_k][l_x];
    o_d[l_x] = qmx::Saturate(l_v);
  }
}

void CombineLinear(const float* i_top, const float* i_bottom, float i_ty, int i_w, Ipp8u* o_d) {
  for (int l_x = 0; l_x < i_w; ++l_x)
    o_d[l_x] = qmx::Saturate(i_top[l_x] + i_ty * (i_bottom[l_x] - i_top[l_x]));
}

}  // namespace

IppStatus ippiResize_8u_C1R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcROI,
                            Ipp8u* pDst, int dstStep, IppiSize dstRoiSize, double xFactor,
                            double yFactor, int interpolation) {
  IppStatus l_status = qmx::CheckImage(pSrc, srcStep, srcSize, 1);
  if (l_status == ippStsNoErr) l_status = qmx::CheckImage(pDst, dstStep, dstRoiSize, 1);
  if (l_status != ippStsNoErr) return l_status;
  if (!(xFactor > 0.0) || !(yFactor > 0.0) || !isfinite(xFactor) || !isfinite(yFactor))
    return ippStsResizeFactorErr;
  if (!qmx::ValidInterpolation(interpolation)) return ippStsInterpolationErr;
  qmx::Source l_s;
  if (!qmx::MakeSource(pSrc, srcSize, srcStep, srcROI, &l_s)) return ippStsWrongIntersectROI;
  const int l_w = ScaledExtent(l_s.m_x1 - l_s.m_x0 + 1, xFactor, dstRoiSize.width);
  const int l_h = ScaledExtent(l_s.m_y1 - l_s.m_y0 + 1, yFactor, dstRoiSize.height);
  if (l_w <= 0 || l_h <= 0) return ippStsNoErr;

  // An upscaled edge lies past the last pixel centre (never a whole pixel past it); the taps
  // are clamped to the region there.
  auto l_coordinate = [](int i_origin, int i_d, double i_factor) {
    return (float)(i_origin + i_d / i_factor);
  };
  if (interpolation == IPPI_INTER_NN) {
    for (int l_y = 0; l_y < l_h; ++l_y) {
      Ipp8u* l_d = qmx::Row(pDst, dstStep, l_y);
      const float l_sy = l_coordinate(l_s.m_y0, l_y, yFactor);
      for (int l_x = 0; l_x < l_w; ++l_x)
        l_d[l_x] =
            qmx::Saturate(qmx::SampleNearest(l_s, l_coordinate(l_s.m_x0, l_x, xFactor), l_sy));
    }
    return ippStsNoErr;
  }
  std::vector<Taps> l_cols((size_t)l_w);
  for (int l_x = 0; l_x < l_w; ++l_x)
    l_cols[(size_t)l_x] =
        MakeTaps(l_coordinate(l_s.m_x0, l_x, xFactor), l_s.m_x0, l_s.m_x1, interpolation);
  RowCache l_cache(l_s, l_cols, interpolation);
  const int l_rowsNeeded = interpolation == IPPI_INTER_CUBIC ? 4 : 2;
  for (int l_y = 0; l_y < l_h; ++l_y) {
    const Taps l_t =
        MakeTaps(l_coordinate(l_s.m_y0, l_y, yFactor), l_s.m_y0, l_s.m_y1, interpolation);
    const float* l_rows[4];
    for (int l_k = 0; l_k < l_rowsNeeded; ++l_k)
      l_rows[l_k] = l_cache.Get(l_t.m_index[l_k], l_t.m_index, l_rowsNeeded);
    Ipp8u* l_d = qmx::Row(pDst, dstStep, l_y);
    if (interpolation == IPPI_INTER_CUBIC)
      CombineCubic(l_rows, l_t.m_w, l_w, l_d);
    else
      CombineLinear(l_rows[0], l_rows[1], l_t.m_w[0], l_w, l_d);
  }
  return ippStsNoErr;
}
