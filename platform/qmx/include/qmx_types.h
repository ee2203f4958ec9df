// Types, status codes and constants of libqmx, the image-primitives library that offers
// functions of the published IPP interface under their names. Images are rows of pixels with
// a row step in bytes; sizes and rectangles pass by value.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
#define QMX_EXTERN_C extern "C"
#else
#define QMX_EXTERN_C
#endif

#define QMX_API QMX_EXTERN_C __attribute__((visibility("default")))

typedef uint8_t Ipp8u;
typedef uint16_t Ipp16u;
typedef int16_t Ipp16s;
typedef int32_t Ipp32s;
typedef uint32_t Ipp32u;
typedef float Ipp32f;
typedef double Ipp64f;

typedef struct {
  int width;
  int height;
} IppiSize;

typedef struct {
  int x;
  int y;
} IppiPoint;

typedef struct {
  int x;
  int y;
  int width;
  int height;
} IppiRect;

// 0 is success, negative values are errors, positive values are warnings.
typedef int IppStatus;

enum {
  ippStsNoErr = 0,
  ippStsBadArgErr = -5,
  ippStsSizeErr = -6,
  ippStsNullPtrErr = -8,
  ippStsMemAllocErr = -9,
  ippStsStepErr = -14,
  ippStsInterpolationErr = -22,
  ippStsResizeFactorErr = -23,
  ippStsMaskSizeErr = -33,
  ippStsAnchorErr = -34,
  ippStsCoeffErr = -202,
  ippStsBorderErr = -225,
  ippStsNotSupportedModeErr = -9999,
  // Warning: the source region does not meet the image, nothing was written.
  ippStsWrongIntersectROI = 24
};

// Interpolation modes of the geometric functions.
enum { IPPI_INTER_NN = 1, IPPI_INTER_LINEAR = 2, IPPI_INTER_CUBIC = 4 };

typedef enum { ippBorderConst = 0, ippBorderRepl = 1 } IppiBorderType;

typedef enum { ippiNormInf = 0, ippiNormL1 = 1, ippiNormL2 = 2 } IppiNorm;

// Opaque state of the advanced morphology functions.
typedef struct IppiMorphAdvState IppiMorphAdvState;
