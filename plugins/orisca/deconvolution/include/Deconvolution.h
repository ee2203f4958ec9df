// Sharpening of normalised images with a fixed 5 x 5 kernel, except in flat areas, which
// are smoothed with a small Gaussian so that noise is not amplified.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define DECONV_OK 0
#define DECONV_ERR_ARGUMENT (-2)
#define DECONV_ERR_MEMORY (-4)

// Filters i_src into o_dst (width x height bytes; the same buffer filters in place). Which values take
// part follows the flat-field output type: all of them without an output curve, else
// 10 to 240. Images under 5 rows or columns are copied unchanged.
int Deconvolution_Apply(const unsigned char* i_src, unsigned char* o_dst, int i_width,
                        int i_height);

// Population standard deviation of the (2 radius + 1)^2 window centred on each pixel,
// from exact integer window sums, into o_std (width x height floats); pixels whose window
// does not fit inside the image get 0. Radius 1 to 6.
int Deconvolution_LocalStdDev(const unsigned char* i_img, int i_width, int i_height, int i_radius,
                              float* o_std);

const char* Deconvolution_GetVersion(void);

#ifdef __cplusplus
}
#endif
