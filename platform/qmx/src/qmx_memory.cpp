// Aligned image allocation with a padded row step.
#include <limits.h>
#include <stdlib.h>

#include "qmx_memory.h"

namespace {

// Rows start on cache-line boundaries so that vector loads of a row never split a line.
constexpr int64_t kAlignment = 64;
// Far beyond any image of the system; a request above it is a corrupt size, not an image.
constexpr int64_t kMaxBytes = (int64_t)1 << 40;

void* AllocateImage(int i_width, int i_height, int i_elementSize, int* o_step) {
  if (o_step == nullptr || i_width <= 0 || i_height <= 0) return nullptr;
  const int64_t l_rowBytes = (int64_t)i_width * i_elementSize;
  const int64_t l_step = (l_rowBytes + kAlignment - 1) / kAlignment * kAlignment;
  if (l_step > INT_MAX) return nullptr;
  const int64_t l_total = l_step * (int64_t)i_height;
  if (l_total > kMaxBytes) return nullptr;
  void* l_p = nullptr;
  if (posix_memalign(&l_p, (size_t)kAlignment, (size_t)l_total) != 0) return nullptr;
  *o_step = (int)l_step;
  return l_p;
}

}  // namespace

Ipp8u* ippiMalloc_8u_C1(int widthPixels, int heightPixels, int* pStepBytes) {
  return (Ipp8u*)AllocateImage(widthPixels, heightPixels, 1, pStepBytes);
}

Ipp32f* ippiMalloc_32f_C1(int widthPixels, int heightPixels, int* pStepBytes) {
  return (Ipp32f*)AllocateImage(widthPixels, heightPixels, (int)sizeof(Ipp32f), pStepBytes);
}

void ippiFree(void* ptr) { free(ptr); }
