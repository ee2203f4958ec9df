// Fuzz target: segmentation of an arbitrary quarter-size frame (the scanner's pixels are
// untrusted), with its size and expected finger count taken from the first bytes.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "DTPR_Segmentation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* i_data, size_t i_size) {
  if (i_size < 4) return 0;
  const int l_cols = 2 + i_data[0] % 120;
  const int l_rows = 2 + i_data[1] % 120;
  const int l_fingers = 1 + i_data[2] % 4;
  const int l_option = i_data[3] & 1;
  std::vector<unsigned char> l_image((size_t)l_cols * l_rows, 235);
  for (size_t i = 4; i < i_size && i - 4 < l_image.size(); ++i) l_image[i - 4] = i_data[i];
  const DTPR_Parameters l_params = {950, 15, 3, 4, 4, 15};
  DTPR_Context* c = nullptr;
  if (DTPR_CreateContext(1, l_fingers, 0, l_option, 15, 4, &l_params, 8, 8, l_cols * 4, l_rows * 4,
                         &c) != DTPR_OK) {
    return 0;
  }
  c->m_factor = 1 + i_data[3] % 8;
  std::vector<unsigned char> l_mask((size_t)(l_cols / 2) * (l_rows / 2) + 1);
  int l_score = 0;
  int l_labels = 0;
  int l_rejected = 0;
  DTPR_SegmentFrame(l_image.data(), l_rows, l_cols, c, &l_score, l_mask.data(), &l_labels,
                    &l_rejected);
  DTPR_ReleaseContext(c);
  return 0;
}
