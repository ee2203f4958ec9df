// Comparison of the current frame's label mask with the chosen frame's: how much changed, and
// whether the fingers near each finger centre grew (pressed on) or the frame got worse.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "DTPR_Context.h"

namespace {

const int kLabels = 256;  // masks hold the low byte of each label
const int kNear = 14;     // a label within this distance of a finger centre belongs to it

struct Histograms {
  int64_t m_chosen[kLabels];
  int64_t m_current[kLabels];
  int32_t m_pairs[kLabels * kLabels];  // counts stay below the mask size
  int m_chosenDistance[kLabels];
  int m_currentDistance[kLabels];
};

struct FingerClasses {
  int m_present;  // score above 0
  int m_high;     // 43 or more
  int m_medium;   // 26 to 42
};

FingerClasses classify(const int* i_scores) {
  FingerClasses l_c = {0, 0, 0};
  for (int k = 0; k < DTPR_MAX_FINGERS; ++k) {
    l_c.m_present += i_scores[k] > 0;
    l_c.m_high += i_scores[k] >= 43;
    l_c.m_medium += i_scores[k] >= 26 && i_scores[k] <= 42;
  }
  return l_c;
}

// Smallest distance (truncated) from (cx, cy) to a pixel of each label of the mask.
void nearestDistances(const unsigned char* i_mask, int i_width, int i_height, int i_cx, int i_cy,
                      int* o_distance) {
  int64_t l_best[kLabels];
  for (int l = 0; l < kLabels; ++l) l_best[l] = INT64_MAX;
  for (int y = 0; y < i_height; ++y) {
    const int64_t l_dy2 = (int64_t)(y - i_cy) * (y - i_cy);
    const unsigned char* l_row = i_mask + (size_t)y * i_width;
    for (int x = 0; x < i_width; ++x) {
      const int64_t l_d2 = l_dy2 + (int64_t)(x - i_cx) * (x - i_cx);
      if (l_d2 < l_best[l_row[x]]) l_best[l_row[x]] = l_d2;
    }
  }
  for (int l = 0; l < kLabels; ++l) {
    o_distance[l] = l_best[l] == INT64_MAX ? INT32_MAX : (int)sqrt((double)l_best[l]);
  }
}

}  // namespace

int DTPR_MatchRegions(const DTPR_Context* i_context, const unsigned char* i_chosenMask,
                      int i_chosenLabels, const unsigned char* i_mask, int i_labels,
                      int i_maskPixels, int* o_match, int* o_code) {
  const DTPR_Context* c = i_context;
  Histograms* h = (Histograms*)calloc(1, sizeof(Histograms));
  if (h == nullptr) return DTPR_ERR_MEMORY;
  int64_t l_changed = 0;
  for (int i = 0; i < i_maskPixels; ++i) {
    const unsigned char a = i_chosenMask[i];
    const unsigned char b = i_mask[i];
    l_changed += (a != 0) != (b != 0);
    ++h->m_chosen[a];
    ++h->m_current[b];
    ++h->m_pairs[a * kLabels + b];
  }
  int l_match = (int)(l_changed / 40);
  const int l_chosenLimit = i_chosenLabels < kLabels ? i_chosenLabels : kLabels;
  const int l_limit = i_labels < kLabels ? i_labels : kLabels;

  // Label histograms are consumed: a region counted for one finger position is not counted
  // again for the next. The pair loop runs over chosen labels, then current labels; with that
  // consumption only the position order (0 to 3) decides what each position sees.
  int l_grown = 0;
  int l_grownMuch = 0;
  int64_t l_total = 0;
  for (int k = 0; k < DTPR_MAX_FINGERS; ++k) {
    if (c->m_fingerScore[k] <= 0) continue;
    const int l_cx = c->m_centreX[k] / 8;
    const int l_cy = c->m_centreY[k] / 8;
    nearestDistances(i_chosenMask, c->m_maskWidth, c->m_maskHeight, l_cx, l_cy,
                     h->m_chosenDistance);
    nearestDistances(i_mask, c->m_maskWidth, c->m_maskHeight, l_cx, l_cy, h->m_currentDistance);
    int64_t l_a = 0;
    int64_t l_b = 0;
    int64_t l_j = 0;
    for (int a = 1; a < l_chosenLimit; ++a) {
      if (h->m_chosenDistance[a] > kNear) continue;
      for (int b = 1; b < l_limit; ++b) {
        if (h->m_currentDistance[b] > kNear) continue;
        l_a += h->m_chosen[a];
        h->m_chosen[a] = 0;
        l_b += h->m_current[b];
        h->m_current[b] = 0;
        l_j += h->m_pairs[a * kLabels + b];
      }
    }
    const int64_t l_growth = l_j < 1 ? 100 : (l_b - l_a) * 100 / l_j;
    l_grown += l_growth > 0;
    l_grownMuch += l_growth > 7;
    l_total += l_growth;
  }
  free(h);

  const FingerClasses l_was = classify(c->m_chosenFingerScore);
  const FingerClasses l_now = classify(c->m_fingerScore);
  const bool l_worse = (l_was.m_present == l_now.m_present &&
                        (l_now.m_high < l_was.m_high ||
                         (l_now.m_high == l_was.m_high && l_now.m_medium < l_was.m_medium))) ||
                       (c->m_fingerCount == l_was.m_present && l_now.m_present < l_was.m_present);
  if (l_grown == l_was.m_present && l_grown == l_now.m_present &&
      l_grownMuch > l_was.m_present / 2 && l_grownMuch > l_now.m_present / 2) {
    l_match = 16;
  }
  *o_match = l_match;
  *o_code = l_total < -15 || l_worse ? 1 : 2;
  return DTPR_OK;
}
