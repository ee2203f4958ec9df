// Isolated bright pixels: listed first, then each replaced by the mean of its four neighbours.
#include "GlobalUniformity.h"

#include <climits>
#include <cstddef>
#include <cstdlib>

namespace {

// An accepted index has all four neighbours inside the image. At 40 x 40 the first one is 41, the
// pixel (1, 1).
bool isInner(int i_index, int i_width, int i_height) {
  const int l_x = i_index % i_width, l_y = i_index / i_width;
  return l_x >= 1 && l_x < i_width - 1 && l_y >= 1 && l_y < i_height - 1;
}

// Indices are ints: the image must be addressable by one.
bool isIndexable(int i_width, int i_height) {
  // Dividing avoids computing a product that might itself overflow.
  return i_width > 0 && i_height > 0 && i_width <= INT_MAX / i_height;
}

}  // namespace

// On success with a count above 0 the caller owns the malloc'd list. Once the arguments are
// accepted, any other outcome leaves a null list and a count of 0.
int GlobalUniformity_FindIsolatedPixels(const unsigned char* i_img, int i_width, int i_height,
                                        int i_threshold, int** o_list, int* o_count) {
  if (!i_img || !o_list || !o_count || !isIndexable(i_width, i_height) || i_threshold < 5 ||
      i_threshold > 50)
    return GU_ERR_ARGUMENT;
  *o_list = nullptr;
  *o_count = 0;
  // The list holds at most one pixel in fifty, 32 for a 40 x 40 image. Under 50 pixels the limit
  // is 0, and the first hit returns GU_ERR_TOO_MANY.
  const int l_limit = i_width * i_height / 50;
  int* l_list = nullptr;
  if (l_limit > 0) {
    l_list = static_cast<int*>(malloc(static_cast<size_t>(l_limit) * sizeof(int)));
    if (!l_list) return GU_ERR_MEMORY;
  }
  int l_count = 0;
  for (int l_y = 1; l_y < i_height - 1; ++l_y)
    for (int l_x = 1; l_x < i_width - 1; ++l_x) {
      const int l_i = l_y * i_width + l_x;
      const int l_v = i_img[l_i];
      if (l_v - i_img[l_i - 1] > i_threshold && l_v - i_img[l_i + 1] > i_threshold &&
          l_v - i_img[l_i - i_width] > i_threshold && l_v - i_img[l_i + i_width] > i_threshold) {
        if (l_count == l_limit) {
          free(l_list);
          return GU_ERR_TOO_MANY;
        }
        l_list[l_count++] = l_i;
      }
    }
  if (l_count == 0) {
    free(l_list);
    return GU_OK;
  }
  *o_list = l_list;
  *o_count = l_count;
  return GU_OK;
}

int GlobalUniformity_ReplaceIsolatedPixels(unsigned char* io_img, int i_width, int i_height,
                                           const int* i_list, int i_count) {
  if (!io_img || i_count < 0 || (i_count > 0 && !i_list) || !isIndexable(i_width, i_height))
    return GU_ERR_ARGUMENT;
  // The whole list is checked before the first write, so a refused call leaves the image
  // unchanged.
  for (int l_k = 0; l_k < i_count; ++l_k)
    if (i_list[l_k] < 0 || !isInner(i_list[l_k], i_width, i_height)) return GU_ERR_ARGUMENT;
  for (int l_k = 0; l_k < i_count; ++l_k) {
    const int l_i = i_list[l_k];
    // Two adjacent pixels cannot both exceed each other, so a list found on this same image has no
    // neighbouring entries and its order does not affect the result.
    io_img[l_i] = static_cast<unsigned char>(
        (io_img[l_i - 1] + io_img[l_i + 1] + io_img[l_i - i_width] + io_img[l_i + i_width]) / 4);
  }
  return GU_OK;
}
