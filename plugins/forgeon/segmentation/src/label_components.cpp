// One-pass 4-connected labelling. The equivalence table is rewritten at every merge so that
// each entry always holds its final representative; a compaction numbers the survivors.
#include <string.h>

#include <vector>

#include "Segmentation.h"

int Segment_LabelComponents(const unsigned char* i_image, int16_t* o_labels, int i_rows, int i_cols,
                            int i_threshold) {
  // An empty image still counts the background label, and o_labels is left untouched.
  if (i_rows <= 0 || i_cols <= 0) return 1;
  const int64_t l_count = (int64_t)i_rows * i_cols;
  memset(o_labels, 0, (size_t)l_count * sizeof(int16_t));
  std::vector<int16_t> l_equivalence(SEGMENT_MAX_LABELS + 1);
  for (int l_i = 0; l_i <= SEGMENT_MAX_LABELS; ++l_i) l_equivalence[l_i] = (int16_t)l_i;
  int l_next = 1;

  for (int l_y = 0; l_y < i_rows; ++l_y) {
    const unsigned char* l_row = i_image + (int64_t)l_y * i_cols;
    int16_t* l_labels = o_labels + (int64_t)l_y * i_cols;
    for (int l_x = 0; l_x < i_cols; ++l_x) {
      if (l_row[l_x] >= i_threshold) continue;
      const int l_above = l_y > 0 ? l_labels[l_x - i_cols] : 0;
      int l_left = l_x > 0 ? l_labels[l_x - 1] : 0;
      // Neighbours already known to be equivalent need no merge, so the pixel simply copies the
      // label above.
      if (l_left != 0 && l_above != 0 && l_equivalence[l_left] == l_equivalence[l_above])
        l_left = 0;
      if (l_above == 0 && l_left == 0) {
        // Labels 1 to 32766 are handed out; after that a pixel with no labelled neighbour stays 0.
        if (l_next >= SEGMENT_MAX_LABELS) continue;
        l_labels[l_x] = (int16_t)l_next++;
      } else if (l_above == 0 || l_left == 0) {
        l_labels[l_x] = (int16_t)(l_above != 0 ? l_above : l_left);
      } else {
        const int16_t l_a = l_equivalence[l_above], l_b = l_equivalence[l_left];
        const int16_t l_small = l_a < l_b ? l_a : l_b, l_large = l_a < l_b ? l_b : l_a;
        // Redirects every entry of the larger representative to the smaller, so one lookup is
        // enough later. This costs a table scan per merge. Entry 0 is never touched.
        for (int l_i = 1; l_i <= l_next; ++l_i)
          if (l_equivalence[l_i] == l_large) l_equivalence[l_i] = l_small;
        l_labels[l_x] = l_small;
      }
    }
  }

  std::vector<int16_t> l_number(SEGMENT_MAX_LABELS + 1, -1);
  std::vector<char> l_used(SEGMENT_MAX_LABELS + 1, 0);
  // Entry 0 marks itself as used, so the background always gets number 0.
  for (int l_i = 0; l_i < l_next; ++l_i) l_used[l_equivalence[l_i]] = 1;
  int l_used_count = 0;
  // Numbers the survivors without gaps in ascending order: representatives 0, 1, 3, 4, 5 become 0
  // to 4, and 5 is returned.
  for (int l_i = 0; l_i < l_next; ++l_i)
    if (l_used[l_i]) l_number[l_i] = (int16_t)l_used_count++;
  for (int64_t l_i = 0; l_i < l_count; ++l_i)
    o_labels[l_i] = l_number[l_equivalence[o_labels[l_i]]];
  return l_used_count;
}
