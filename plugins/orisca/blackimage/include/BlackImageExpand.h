// Expansion of the reduced black image (one byte per 32 x 16 block) to full sensor size.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define BLACKIMAGE_OK 0
#define BLACKIMAGE_ERR_ARGUMENT (-2)

// Bilinear expansion of the i_gridWidth x i_gridHeight grid into o_image (i_width x i_height
// bytes). Each grid value stands at the top-left corner of its block; rows below the last
// full grid interval repeat the row above, pixels right of it repeat the last interpolated
// value. A grid one value high or wide is interpolated along its other axis only.
int BlackImage_Expand(int i_gridWidth, int i_gridHeight, int i_width, int i_height,
                      const unsigned char* i_grid, unsigned char* o_image);

const char* BlackImage_GetVersion(void);

#ifdef __cplusplus
}
#endif
