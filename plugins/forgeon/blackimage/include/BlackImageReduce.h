// Reduction of a black image (sensor without light) to one byte per block, as stored in
// record 2 of the calibration block.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define BLACKIMAGE_BLOCK_WIDTH 32
#define BLACKIMAGE_BLOCK_HEIGHT 16
#define BLACKIMAGE_SPIKE_THRESHOLD 5

#define BLACKIMAGE_OK 0
#define BLACKIMAGE_ERR_ARGUMENT (-2)

// Samples the black image at the block centres (bilinear) into the grid of
// i_gridWidth x i_gridHeight bytes, then smooths isolated bright grid values.
// The grid is expected as ceil(width / block width) x ceil(height / block height).
int BlackImage_Reduce(int i_width, int i_height, int i_gridWidth, int i_gridHeight,
                      int i_blockWidth, int i_blockHeight, const unsigned char* i_black,
                      unsigned char* o_grid);

// Bilinear sampling of i_src (i_srcWidth x i_srcHeight) on a lattice of
// i_stepX / i_divX by i_stepY / i_divY pixels centred on the image, into
// o_dst (i_dstWidth x i_dstHeight). Samples whose 2 x 2 neighbourhood leaves the
// image get i_fill.
int BlackImage_Resample(const unsigned char* i_src, unsigned char* o_dst, int i_srcWidth,
                        int i_srcHeight, int i_stepX, int i_stepY, int i_dstWidth, int i_dstHeight,
                        int i_divX, int i_divY, int i_fill);

// Replaces grid values that exceed all their neighbours by more than i_threshold with
// the neighbours' mean; works in place when i_src == o_dst. Grids under 2 values wide
// or high have no complete neighbourhoods and are copied unchanged.
int BlackImage_SmoothSpikes(const unsigned char* i_src, unsigned char* o_dst, int i_gridWidth,
                            int i_gridHeight, int i_threshold);

const char* BlackImage_GetVersion(void);

#ifdef __cplusplus
}
#endif
