// Search windows: 100 pixels centred on the expected position, cut at the image's limits.
#include "CrossDetection.h"

namespace {

const int g_i_halfWindow = 50;
const int g_i_window = 100;

// First index and length along one axis; i_limit is the last index a window may reach.
void clip(int i_centre, int i_limit, int* o_start, int* o_length) {
  int l_start = i_centre - g_i_halfWindow;
  int l_length = g_i_window;
  if (l_start < 0) {
    l_start = 0;
    l_length = i_centre + g_i_halfWindow;
  }
  if (l_start + l_length > i_limit) l_length = i_limit - l_start;
  *o_start = l_start;
  *o_length = l_length;
}

}  // namespace

CrossDetection_Window CrossDetection_SearchWindow(int i_x, int i_y, int i_width, int i_height) {
  CrossDetection_Window l_window;
  clip(i_x, i_width - 1, &l_window.m_x, &l_window.m_width);
  clip(i_y, i_height - 1, &l_window.m_y, &l_window.m_height);
  return l_window;
}
