// Straightforward reference of the background brightening: direct window sums, a breadth-first
// distance map, and the library's table for the final look-up.
#pragma once

#include "SampleLut.h"

#include <vector>

// i_lastColumn: the table's last column, max(width, height) - 1 for the image's own table.
std::vector<unsigned char> referenceSaturation(const std::vector<unsigned char>& i_pixels,
                                               int i_width, int i_height, SampleLut i_table,
                                               int i_lastColumn);
