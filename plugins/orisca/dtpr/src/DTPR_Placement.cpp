// Counting of the finger candidates, their placement on the four finger positions (left to
// right) and their boxes in the reduced output image.
#include <stdlib.h>

#include "DTPR_SegmentSteps.h"

namespace {

// Expected centre column of finger position j in the quarter image.
int expectedColumn(int i_position, int i_cols) { return i_position * i_cols / 4 + i_cols / 8; }

// Positions of i_count candidates (2 or 3) that minimise the summed distance between expected
// and actual centre columns; the first minimum in the order of the loops wins.
void bestPositions(const int* i_centres, int i_count, int i_cols, int* o_positions) {
  int64_t l_best = -1;
  for (int p0 = 0; p0 < 4; ++p0) {
    for (int p1 = 0; p1 < 4; ++p1) {
      if (p1 == p0) continue;
      for (int p2 = 0; p2 < (i_count == 3 ? 4 : 1); ++p2) {
        if (i_count == 3 && (p2 == p0 || p2 == p1)) continue;
        const int l_positions[3] = {p0, p1, p2};
        int64_t l_cost = 0;
        for (int i = 0; i < i_count; ++i) {
          l_cost += abs(expectedColumn(l_positions[i], i_cols) - i_centres[i]);
        }
        if (l_best < 0 || l_cost < l_best) {
          l_best = l_cost;
          for (int i = 0; i < i_count; ++i) o_positions[i] = l_positions[i];
        }
      }
    }
  }
}

}  // namespace

void DTPR_CountAndPlace(DTPR_Context* io_context, DTPR_Candidates* io_candidates, int i_cols,
                        int* io_frameScore) {
  DTPR_Region* l_items = io_candidates->m_items;
  int l_found = 0;
  for (int i = 0; i < io_candidates->m_count; ++i) l_found += l_items[i].m_score > 0;
  io_context->m_foundCount = (unsigned char)l_found;
  if (io_candidates->m_count > 0 && l_found == 0) io_context->m_notFinger = 1;
  if (l_found == 0 && *io_frameScore < io_context->m_params.m_presence) {
    *io_frameScore = io_context->m_params.m_presence + 1;
  }
  int l_kept = l_found;
  while (l_kept > io_context->m_fingerCount) {
    int l_weakest = -1;
    for (int i = 0; i < io_candidates->m_count; ++i) {
      if (l_items[i].m_score > 0 &&
          (l_weakest < 0 || l_items[i].m_score < l_items[l_weakest].m_score)) {
        l_weakest = i;
      }
    }
    l_items[l_weakest].m_score = 0;
    --l_kept;
  }
  io_context->m_keptCount = (unsigned char)l_kept;
  io_candidates->m_kept = l_kept;

  int l_index[DTPR_MAX_FINGERS];
  int l_centres[DTPR_MAX_FINGERS];
  int l_n = 0;
  for (int i = 0; i < io_candidates->m_count; ++i) {
    if (l_items[i].m_score <= 0) continue;
    l_index[l_n] = i;
    l_centres[l_n] = 2 * l_items[i].m_meanCol;
    ++l_n;
  }
  int l_positions[DTPR_MAX_FINGERS] = {0, 1, 2, 3};
  if (l_n == 2 || l_n == 3) bestPositions(l_centres, l_n, i_cols, l_positions);
  if (l_n == 1) {
    l_positions[0] = 3;
    for (int j = 0; j < 4; ++j) {
      if (j * i_cols / 4 <= l_centres[0] && l_centres[0] < (j + 1) * i_cols / 4) {
        l_positions[0] = j;
        break;
      }
    }
  }
  for (int j = 0; j < DTPR_MAX_FINGERS; ++j) io_context->m_fingerScore[j] = 0;
  for (int i = 0; i < io_candidates->m_count; ++i) io_candidates->m_position[i] = -1;
  for (int k = 0; k < l_n; ++k) {
    const DTPR_Region& r = l_items[l_index[k]];
    const int j = l_positions[k];
    io_candidates->m_position[l_index[k]] = j;
    io_context->m_fingerScore[j] = r.m_score;
    io_context->m_centreX[j] = 4 * (2 * r.m_meanCol);
    io_context->m_centreY[j] = 4 * (2 * r.m_meanRow);
  }
}

void DTPR_SetFingerBoxes(DTPR_Context* io_context, const DTPR_Candidates* i_candidates, int i_rows,
                         int i_cols) {
  const DTPR_Region* l_items = i_candidates->m_items;
  const double l_f = io_context->m_factor;
  auto toOutput = [l_f](int i_v, int i_size) {
    return (int)((double)i_v * (4.0 * i_size - 1) / ((i_size - 0.5) * l_f));
  };
  // The box goes to the candidate's own index while every kept index is below 4, else to the
  // position that the candidate was placed on.
  bool l_byIndex = true;
  for (int i = 0; i < i_candidates->m_count; ++i) {
    if (l_items[i].m_score > 0 && i >= DTPR_MAX_FINGERS) l_byIndex = false;
  }
  for (int i = 0; i < i_candidates->m_count; ++i) {
    const DTPR_Region& r = l_items[i];
    if (r.m_score <= 0) continue;
    const int l_slot = l_byIndex ? i : i_candidates->m_position[i];
    if (l_slot < 0) continue;
    const int l_x0 = toOutput(r.m_minCol, i_cols);
    const int l_x1 = toOutput(r.m_maxCol, i_cols);
    const int l_y0 = toOutput(r.m_minRow, i_rows);
    const int l_y1 = toOutput(r.m_maxRow, i_rows);
    uint16_t* l_box = io_context->m_fingerBox[l_slot];
    l_box[0] = (uint16_t)l_x0;
    l_box[1] = (uint16_t)l_y0;
    l_box[2] = (uint16_t)(l_x1 - l_x0);
    l_box[3] = (uint16_t)(l_y1 - l_y0);
  }
}
