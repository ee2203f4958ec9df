// The 5 x 5 median of a run of adjacent windows, written once for any vector width. Each
// translation unit that includes it gets its own copy (anonymous namespace), so the AVX2 unit's
// code never stands in for the baseline one.
#pragma once

#include <stddef.h>

#include "qmx_types.h"

namespace {

// Forgetful selection: of the first 14 values the smallest and the largest cannot be the
// median of 25, so both are dropped and the next value is taken in, until three remain whose
// middle is the median. V supplies Load, Store, Min, Max and kLanes. Compile-time bounds keep the
// working set in registers.
template <typename V>
inline void Order(typename V::Type& io_lo, typename V::Type& io_hi) {
  const typename V::Type l_lo = V::Min(io_lo, io_hi);
  io_hi = V::Max(io_lo, io_hi);
  io_lo = l_lo;
}

template <typename V, int F, int N, int Next>
inline void Forget(typename V::Type* io_v) {
  for (int l_i = 1; l_i < N; ++l_i) Order<V>(io_v[F], io_v[F + l_i]);
  for (int l_i = 1; l_i < N - 1; ++l_i) Order<V>(io_v[F + l_i], io_v[F + N - 1]);
  io_v[F + N - 1] = io_v[Next];
  if constexpr (Next + 1 < 25) Forget<V, F + 1, N - 1, Next + 1>(io_v);
}

// Destination pixels [0, *io_done) of a row were written before the call; the call writes as
// many more whole vectors as fit and advances *io_done.
template <typename V>
inline void MedianRun(const Ipp8u* i_top, int i_step, Ipp8u* o_d, int i_width, int* io_done) {
  int l_x = *io_done;
  for (; l_x + V::kLanes <= i_width; l_x += V::kLanes) {
    typename V::Type l_v[25];
    for (int l_r = 0; l_r < 5; ++l_r)
      for (int l_c = 0; l_c < 5; ++l_c)
        l_v[l_r * 5 + l_c] = V::Load(i_top + (ptrdiff_t)l_r * i_step + l_x + l_c);
    Forget<V, 0, 14, 14>(l_v);  // eleven rounds leave v[11], v[12], v[13]
    Order<V>(l_v[11], l_v[12]);
    Order<V>(l_v[12], l_v[13]);
    Order<V>(l_v[11], l_v[12]);
    V::Store(o_d + l_x, l_v[12]);
  }
  *io_done = l_x;
}

}  // namespace
