// The inner step of the rectangle morphology: o[x] = max (or min) over k of p[k][x]. Plain loops
// that the compiler vectorises for the unit's target; each unit that includes this gets its own
// copy (anonymous namespace), so the AVX2 unit's code never stands in for the baseline one.
#pragma once

#include "qmx_types.h"

namespace {

template <bool kMax>
inline Ipp8u Pick(Ipp8u i_a, Ipp8u i_b) {
  return kMax ? (i_a > i_b ? i_a : i_b) : (i_a < i_b ? i_a : i_b);
}

template <bool kMax, int N>
void CombineFixed(Ipp8u* __restrict o_d, const Ipp8u* const* i_p, int i_n) {
  const Ipp8u* l_p[N];
  for (int l_k = 0; l_k < N; ++l_k) l_p[l_k] = i_p[l_k];
  for (int l_x = 0; l_x < i_n; ++l_x) {
    Ipp8u l_v = l_p[0][l_x];
    for (int l_k = 1; l_k < N; ++l_k) l_v = Pick<kMax>(l_v, l_p[l_k][l_x]);
    o_d[l_x] = l_v;
  }
}

template <bool kMax>
void CombineAny(Ipp8u* __restrict o_d, const Ipp8u* const* i_p, int i_count, int i_n) {
  for (int l_x = 0; l_x < i_n; ++l_x) o_d[l_x] = i_p[0][l_x];
  for (int l_k = 1; l_k < i_count; ++l_k) {
    const Ipp8u* __restrict l_s = i_p[l_k];
    for (int l_x = 0; l_x < i_n; ++l_x) o_d[l_x] = Pick<kMax>(o_d[l_x], l_s[l_x]);
  }
}

// o_d must not overlap any of the i_count rows.
template <bool kMax>
void Combine(Ipp8u* o_d, const Ipp8u* const* i_p, int i_count, int i_n) {
  if (i_count == 3)
    CombineFixed<kMax, 3>(o_d, i_p, i_n);
  else if (i_count == 5)
    CombineFixed<kMax, 5>(o_d, i_p, i_n);
  else
    CombineAny<kMax>(o_d, i_p, i_count, i_n);
}

}  // namespace
