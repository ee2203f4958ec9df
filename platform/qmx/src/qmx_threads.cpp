// The thread count setting. Every primitive runs on the calling thread; the value is kept so
// that callers which set it read it back.
#include <atomic>

#include "qmx_memory.h"

namespace {
std::atomic<int> g_i_numThreads{1};
}

IppStatus ippSetNumThreads(int numThr) {
  if (numThr <= 0) return ippStsBadArgErr;
  g_i_numThreads.store(numThr);
  return ippStsNoErr;
}

IppStatus ippGetNumThreads(int* pNumThr) {
  if (pNumThr == nullptr) return ippStsNullPtrErr;
  *pNumThr = g_i_numThreads.load();
  return ippStsNoErr;
}
