// Flat-field correction shared by every session of the process: per-pixel gain and
// offset tables (12-bit fixed point) computed from a white and a black image, applied to
// every frame before geometry correction, followed by an output curve.
//
// The state is guarded internally: sessions may apply concurrently while another one
// computes or releases it; an apply then sees either the old or the new tables.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define GU_OK 0
#define GU_ERR_STATE (-1)        // apply before a computation, or computation while computed
#define GU_ERR_ARGUMENT (-2)     // null image, zero size, bad step, type, mode or filter size
#define GU_ERR_WHITE_BELOW (-3)  // white window maximum below the black one
#define GU_ERR_MEMORY (-4)
#define GU_ERR_SIZE (-6)  // frame of another size than the tables

#define GU_MODE_BLACK_GIVEN 0
#define GU_MODE_RECOMPUTE 1

#define GU_OUTPUT_STRETCH 0
#define GU_OUTPUT_NONE 1
#define GU_OUTPUT_TONE_CURVE 2

int GlobalUniformity_SetMode(int i_mode);
int GlobalUniformity_GetType(void);

// Builds the tables for images of i_width x i_height. In mode 0 the column-parity offsets
// come from the black image, which is then smoothed in place (the caller's pixels change);
// in mode 1 the offsets of the last mode-0 computation are kept when they have this size,
// else the offsets count as zero. A failure leaves nothing computed and nothing allocated
// by this call.
int GlobalUniformity_Compute(const unsigned char* i_white, unsigned char* io_black, int i_width,
                             int i_height, int i_outputType);

// Corrects i_src into o_dst (may be the same buffer). i_width x i_height must be the size
// the tables were computed for. Step 1 corrects every pixel; an even step up to 16 takes
// every step-th pixel of every step-th row into a (width / step) x (height / step) image.
int GlobalUniformity_Apply(const unsigned char* i_src, unsigned char* o_dst, int i_width,
                           int i_height, int i_step);

// Corrects in place, as GlobalUniformity_Apply with step 1 would, only the pixels that lie
// inside i_spans (i_outside 0) or only those outside them (i_outside 1): two values a row, the
// columns [begin, end) of that row. Correcting inside, then outside, corrects every pixel once.
int GlobalUniformity_ApplySpans(unsigned char* io_image, int i_width, int i_height,
                                const int32_t* i_spans, int i_outside);

// Releases the tables (in mode 0 also the column offsets); the output type is kept.
int GlobalUniformity_Free(void);

const char* GlobalUniformity_GetVersion(void);

// Integer Gaussian weights 4096 exp(-(di^2 + dj^2) / (2 sigma^2)), truncated, for an odd
// i_size x i_size window, row by row into o_weights; returns their total.
int GlobalUniformity_GaussianWeights(int i_size, double i_sigma, int* o_weights);

// ---- functions of the library that the correction itself does not use ----

// The statistics windows of the computation (defaults: white 150 to 250, black 5 to 50; pixels
// strictly between the bounds, an upper bound of 0 counting as 255). The setter takes effect at
// the next computation; every bound 0 to 255, else -2.
int GlobalUniformity_SetWindowBounds(int i_whiteUpper, int i_whiteLower, int i_blackUpper,
                                     int i_blackLower);
int GlobalUniformity_GetWindowBounds(int* o_whiteUpper, int* o_whiteLower, int* o_blackUpper,
                                     int* o_blackLower);

// Only the column-parity offsets: pixels below 50 get their offset added, clamped to 0..255;
// -1 without a table of offsets, -6 for a frame of another size.
int GlobalUniformity_ApplyBlackOffsets(const unsigned char* i_src, unsigned char* o_dst,
                                       int i_width, int i_height);
// Only the gain and offset, (gain x v + offset) >> 12 clamped to 0..255: no column offsets and
// no output curve. -1 before a computation, -6 for a frame of another size.
int GlobalUniformity_ApplyGainOffset(const unsigned char* i_src, unsigned char* o_dst, int i_width,
                                     int i_height);

// 5 x 5 Gaussian (sigma 5 / 6, floating-point weights, edge pixels replicated) sampled at every
// second pixel of every second row: o_dst is (width / 2) x (height / 2). -2 for an image
// under 2 x 2.
int GlobalUniformity_GaussianHalve(const unsigned char* i_src, int i_width, int i_height,
                                   unsigned char* o_dst);

#define GU_ERR_TOO_MANY (-1)  // more isolated pixels than width x height / 50

// Inner pixels that exceed each of their four neighbours by more than i_threshold (5 to 50,
// else -2), as indices y x width + x in raster order: *o_list (malloc'ed, released with free;
// null when none) and *o_count. GU_ERR_TOO_MANY (nothing listed) or -4 for memory.
int GlobalUniformity_FindIsolatedPixels(const unsigned char* i_img, int i_width, int i_height,
                                        int i_threshold, int** o_list, int* o_count);
// Each listed pixel, in list order, becomes the mean of its four neighbours (integer division).
// -2, changing nothing, when an index is not an inner pixel.
int GlobalUniformity_ReplaceIsolatedPixels(unsigned char* io_img, int i_width, int i_height,
                                           const int* i_list, int i_count);

#ifdef __cplusplus
}
#endif
