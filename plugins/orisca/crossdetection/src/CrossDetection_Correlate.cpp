// Normalised correlation (no mean removed) of the 15 x 15 cross template over a window.
#include <math.h>
#include <stdint.h>

#include "CrossDetection.h"

namespace {

const int g_i_template = 15;

// The template: bars three pixels wide through the centre (rows and columns 6 to 8) are 0,
// the rest 255.
struct CrossTemplate {
  unsigned char m_cells[g_i_template][g_i_template];
  double m_norm;  // square root of the sum of squares
  CrossTemplate() {
    int64_t l_squares = 0;
    for (int r = 0; r < g_i_template; ++r) {
      for (int c = 0; c < g_i_template; ++c) {
        const bool l_bar = (r >= 6 && r <= 8) || (c >= 6 && c <= 8);
        m_cells[r][c] = l_bar ? 0 : 255;
        l_squares += (int64_t)m_cells[r][c] * m_cells[r][c];
      }
    }
    m_norm = sqrt((double)l_squares);
  }
};

const CrossTemplate g_template;

double correlateAt(const unsigned char* i_patch, int i_step) {
  int64_t l_product = 0;
  int64_t l_squares = 0;
  for (int r = 0; r < g_i_template; ++r) {
    const unsigned char* l_row = i_patch + (int64_t)r * i_step;
    for (int c = 0; c < g_i_template; ++c) {
      l_product += (int64_t)g_template.m_cells[r][c] * l_row[c];
      l_squares += (int64_t)l_row[c] * l_row[c];
    }
  }
  // A black patch has no norm; it resembles the template not at all.
  if (l_squares == 0) return 0.0;
  return (double)l_product / (sqrt((double)l_squares) * g_template.m_norm);
}

}  // namespace

double CrossDetection_Correlate(const unsigned char* i_pixels, int i_step,
                                CrossDetection_Window i_window, CrossDetection_Point* o_best) {
  double l_best = -1.0;
  o_best->m_x = 0;
  o_best->m_y = 0;
  if (i_window.m_width < g_i_template || i_window.m_height < g_i_template) return l_best;
  const unsigned char* l_origin = i_pixels + (int64_t)i_window.m_y * i_step + i_window.m_x;
  for (int y = 0; y + g_i_template <= i_window.m_height; ++y) {
    for (int x = 0; x + g_i_template <= i_window.m_width; ++x) {
      const double l_value = correlateAt(l_origin + (int64_t)y * i_step + x, i_step);
      if (l_value > l_best) {
        l_best = l_value;
        o_best->m_x = x;
        o_best->m_y = y;
      }
    }
  }
  return l_best;
}
