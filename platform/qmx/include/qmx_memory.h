// Image allocation, region copy and the library-wide thread setting.
#pragma once

#include "qmx_types.h"

// An image of width x height pixels whose rows start on 64-byte boundaries; the row step in
// bytes goes to *pStepBytes. Null when the size is not positive or the allocation fails.
QMX_API Ipp8u* ippiMalloc_8u_C1(int widthPixels, int heightPixels, int* pStepBytes);
QMX_API Ipp32f* ippiMalloc_32f_C1(int widthPixels, int heightPixels, int* pStepBytes);
// Releases an image of the allocators above; takes null.
QMX_API void ippiFree(void* ptr);

QMX_API IppStatus ippiCopy_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                  IppiSize roiSize);

// Threads the library may use for one call (1 at load; the remap splits its rows over them,
// with the same result on any count). Process-wide.
QMX_API IppStatus ippSetNumThreads(int numThr);
QMX_API IppStatus ippGetNumThreads(int* pNumThr);
