// The receiver over arbitrary bytes: the first byte of each record picks the chunk length, so
// the fuzzer explores chunk boundaries as well as content.
#include <stdlib.h>

#include "BDS_ImageCounters.h"
#include "rx_testkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* i_data, size_t i_size) {
  BDS_imageResetCounters();
  {
    rxtest::Receiver l_rx;
    l_rx.m_drainEveryChunk = false;
    size_t l_at = 0;
    while (l_at < i_size) {
      const size_t l_length = 1 + i_data[l_at++] * 4u;
      const size_t l_take = l_length < i_size - l_at ? l_length : i_size - l_at;
      if (l_take) l_rx.feed(i_data + l_at, l_take);
      l_at += l_take;
      if (i_data[l_at - 1] & 1) l_rx.drain();
    }
    l_rx.drain();
  }
  BDS_ImageCounters l_counters;
  BDS_imageGetCounters(&l_counters);
  if (l_counters.m_allocated != l_counters.m_released) abort();
  return 0;
}
