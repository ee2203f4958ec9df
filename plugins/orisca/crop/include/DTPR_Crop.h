// Single-finger crop: an 800 x 750 window cut out of a full slap image around its fingertip.
// The largest dark region of the image at a quarter of its size is taken as the finger, and the
// window is centred on the top 480 source rows of that region, kept inside the image.
#pragma once

#include <stdint.h>

#include "DTPR_Segmentation.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DTPR_CROP_WIDTH 800
#define DTPR_CROP_HEIGHT 750

// Cuts the fingertip window of the source (i_width x i_height, row step i_width) into
// o_destination (i_destWidth x i_destHeight, row step i_destWidth). The first argument is not
// read. 0; -3 when a pointer is null, the source is narrower than 801 or lower than 751 pixels
// or the destination is not 800 x 750 (the destination is then untouched); -2 when a working
// buffer cannot be had. The source is not changed.
int DTPR_CropBitmap(void* i_unused, const unsigned char* i_source, int i_width, int i_height,
                    unsigned char* o_destination, int i_destWidth, int i_destHeight);

// Top-left corner of the fingertip window in source pixels (the steps of DTPR_CropBitmap
// before the copy). With no dark region at all (a white image) the window is centred in the
// image. 0, -2, or -3 for the source checks of DTPR_CropBitmap.
int DTPR_CropFindWindow(const unsigned char* i_source, int i_width, int i_height, int* o_x,
                        int* o_y);

// Each 4 x 4 block becomes the integer mean of its 16 pixels; o_reduced is (w / 4) x (h / 4).
void DTPR_CropReduce(const unsigned char* i_source, int i_width, int i_height,
                     unsigned char* o_reduced);

// 5 x 5 median whose window has the pixel at its top left corner, pixels outside the image
// counting as 255. 0, -2 on allocation failure, -5 when the median primitive fails.
int DTPR_CropRankFilter(const unsigned char* i_image, int i_width, int i_height,
                        unsigned char* o_filtered);

// Otsu's threshold t in 1 to 254 (classes below t and at or above t, the first maximum of the
// between-class variance winning); half the mean, truncated, when no t separates two classes.
int DTPR_CropOtsuThreshold(const unsigned char* i_image, int64_t i_pixels);

// Window corner for the finger region (reduced-image coordinates) in a source of i_width x
// i_height: centred on the region's column centre and on its top 120 reduced rows, then kept
// inside the source.
void DTPR_CropPlaceWindow(const DTPR_Region* i_region, int i_width, int i_height, int* o_x,
                          int* o_y);

#ifdef __cplusplus
}
#endif
