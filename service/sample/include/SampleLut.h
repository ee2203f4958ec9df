// Background brightening of a finished sample: pixels far from any print are raised by up to
// 10 %, pixels in and near the prints keep their grey level.
// Usage: table = nullptr; init_lut_obg(&table, w, h); SaturOutsidePrintsDetected(...); close_lut_obg(&table).
#pragma once

// Look-up table: 256 row pointers (one per input grey level) into one block of 256 x N bytes,
// N = max(width, height); entry [g][d] is the output for grey g at city-block distance d
// from the nearest print pixel.
typedef unsigned char** SampleLut;

enum {
  LUT_OK = 0,
  LUT_ERR_ALLOC = -1,
  LUT_ERR_NO_TABLE = -2,  // close_lut_obg: null address or no table
  LUT_ERR_NULL = -3,      // a required pointer is null
  LUT_ERR_SIZE = -4,      // width or height negative, or too small for the windows
  LUT_ERR_HAS_TABLE = -5  // init_lut_obg: the pointer already holds a table
};

// Builds the table for an image of i_width x i_height into *io_table, which must be null.
int init_lut_obg(SampleLut* io_table, int i_width, int i_height);

// Writes the brightened image into o_pixels (may be i_pixels itself); i_pixels is only read.
// Distances beyond the table's last column use that column. Images narrower or lower than
// 21 pixels (the cleaning window) are refused with LUT_ERR_SIZE.
int SaturOutsidePrintsDetected(const unsigned char* i_pixels, unsigned char* o_pixels, int i_width,
                               int i_height, SampleLut i_table);

// Frees the table and sets *io_table to null.
int close_lut_obg(SampleLut* io_table);
