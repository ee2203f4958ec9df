// 8-connected labelling in one raster pass. Provisional labels are merged with a union-find
// whose root is always the smallest label of its class; numbering the roots in increasing
// order then gives the regions in the raster order of their first pixel, which is the
// numbering of an equivalence table rewritten to the smaller class at every merge.
#include <stdio.h>
#include <stdlib.h>

#include "DTPR_Segmentation.h"

namespace {

// Labels are 16-bit values: a table larger than that could not name its entries.
const int64_t kMaxTable = 65536;

int findRoot(int* io_parent, int i_label) {
  int l_root = i_label;
  while (io_parent[l_root] != l_root) l_root = io_parent[l_root];
  while (io_parent[i_label] != l_root) {
    const int l_next = io_parent[i_label];
    io_parent[i_label] = l_root;
    i_label = l_next;
  }
  return l_root;
}

// Joins the classes of the two labels; returns the smaller root.
int join(int* io_parent, int i_a, int i_b) {
  const int l_ra = findRoot(io_parent, i_a);
  const int l_rb = findRoot(io_parent, i_b);
  if (l_ra == l_rb) return l_ra;
  if (l_ra < l_rb) {
    io_parent[l_rb] = l_ra;
    return l_ra;
  }
  io_parent[l_ra] = l_rb;
  return l_rb;
}

}  // namespace

int DTPR_Label(const unsigned char* i_binary, int i_rows, int i_cols, uint16_t* o_labels) {
  if (i_rows <= 0 || i_cols <= 0) return DTPR_ERR_ARGUMENT;
  const int64_t l_pixels = (int64_t)i_rows * i_cols;
  const int l_tableSize = (int)(l_pixels < kMaxTable ? l_pixels : kMaxTable);
  int* l_parent = (int*)malloc((size_t)l_tableSize * sizeof(int));
  if (l_parent == nullptr) return DTPR_ERR_MEMORY;
  l_parent[0] = 0;
  int l_next = 1;
  bool l_full = false;
  for (int y = 0; y < i_rows; ++y) {
    const unsigned char* l_in = i_binary + (size_t)y * i_cols;
    uint16_t* l_out = o_labels + (size_t)y * i_cols;
    const uint16_t* l_up = y > 0 ? l_out - i_cols : nullptr;
    for (int x = 0; x < i_cols; ++x) {
      l_out[x] = 0;
      if (l_in[x] <= 250) continue;
      int l_label = 0;
      const int l_neighbours[4] = {
          x > 0 ? l_out[x - 1] : 0, l_up != nullptr && x > 0 ? l_up[x - 1] : 0,
          l_up != nullptr ? l_up[x] : 0, l_up != nullptr && x + 1 < i_cols ? l_up[x + 1] : 0};
      for (int n : l_neighbours) {
        if (n == 0) continue;
        l_label = l_label == 0 ? findRoot(l_parent, n) : join(l_parent, l_label, n);
      }
      if (l_label == 0) {
        if (l_next >= l_tableSize) {
          if (!l_full) fputs("Recompilez avec MAX_REGIONS plus grand\n", stderr);
          l_full = true;
          continue;
        }
        l_label = l_next;
        l_parent[l_next] = l_next;
        ++l_next;
      }
      l_out[x] = (uint16_t)l_label;
    }
  }
  // Number the classes in increasing order of their smallest label; parent[] becomes the map.
  // Roots come first in increasing order, so a root's number is set before its members read it.
  for (int l = 1; l < l_next; ++l) l_parent[l] = findRoot(l_parent, l);
  int l_classes = 0;
  for (int l = 1; l < l_next; ++l) {
    l_parent[l] = l_parent[l] == l ? ++l_classes : l_parent[l_parent[l]];
  }
  for (int64_t i = 0; i < l_pixels; ++i) o_labels[i] = (uint16_t)l_parent[o_labels[i]];
  free(l_parent);
  return l_classes + 1;
}
