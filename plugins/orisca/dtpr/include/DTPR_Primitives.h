// Primitives of the presence-detection library that its own steps do not use (the segmentation
// uses libqmx's counterparts). Images are rows of i_cols bytes.
#pragma once

#include "DTPR_Context.h"

#ifdef __cplusplus
extern "C" {
#endif

// Reserved entry points with nothing to do.
void DTPR_Reserved1(void);
void DTPR_Reserved2(void);

// o_dst = i_a - i_b per pixel, 0 where i_b is larger; o_dst may be either source. 0 or -3.
int DTPR_Subtract(const unsigned char* i_a, const unsigned char* i_b, int i_rows, int i_cols,
                  unsigned char* o_dst);

// Distance of each pixel to the nearest pixel of value 0, 4 per step to any of its eight
// neighbours, saturated at 255 (255 everywhere when no pixel is 0). 0 or -3.
int DTPR_DistanceTransform4(const unsigned char* i_map, int i_rows, int i_cols,
                            unsigned char* o_distance);

// Grey-level morphology with a structuring element of i_count offsets (i_dx[k], i_dy[k]).
// Coordinates outside the image are mirrored back into it (the border pixel is not repeated).
// Dilation: o(x, y) = max over k of i(x - dx, y - dy); erosion: min over k of i(x + dx, y + dy),
// so that the closing (dilation, then erosion) never darkens a pixel whose element lies inside
// the image. Source and destination are distinct buffers, except for the closing, which works
// through a temporary image. 0, -3 (no image, no offsets, one buffer as both source and
// destination) or -2 (allocation).
int DTPR_GreyDilate(const unsigned char* i_src, int i_rows, int i_cols, const int* i_dx,
                    const int* i_dy, int i_count, unsigned char* o_dst);
int DTPR_GreyErode(const unsigned char* i_src, int i_rows, int i_cols, const int* i_dx,
                   const int* i_dy, int i_count, unsigned char* o_dst);
int DTPR_GreyClose(const unsigned char* i_src, int i_rows, int i_cols, const int* i_dx,
                   const int* i_dy, int i_count, unsigned char* o_dst);

// Copies every field of i_from into io_to and the contents of its chosen frame, chosen mask and
// stability history into io_to's own buffers, which must have the same sizes. 0 or -3.
int DTPR_CopyContext(const DTPR_Context* i_from, DTPR_Context* io_to);

// printf into the context's text area, cut to fit and always terminated; the length of the
// whole formatted text, or -3.
int DTPR_FormatText(DTPR_Context* io_context, const char* i_format, ...)
    __attribute__((format(printf, 2, 3)));

#ifdef __cplusplus
}
#endif
