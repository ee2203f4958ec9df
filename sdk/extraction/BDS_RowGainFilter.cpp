/*
 * Evens out row brightness by scaling each row so that its mean follows a smoothed curve of the
 * row means. The means form a profile that is mirrored at both ends and smoothed by a 255-tap
 * low-pass kernel; a row's gain is its smoothed mean divided by its own mean. The whole profile is
 * built before a pixel is written, which is what makes filtering in place possible.
 */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "BDS_Extraction.h"

namespace {
const int g_i_taps = 255;
const int g_i_half = 127;
// Mirroring the profile by 127 rows needs at least 128 rows.
const uint32_t g_u_minimumRows = 128;

double BDS_Sinc(double i_x) {
  if (i_x == 0.0) return 1.0;
  return sin(M_PI * i_x) / (M_PI * i_x);
}

struct BDS_RowGainKernel {
  double m_taps[g_i_taps];
  BDS_RowGainKernel() {
    for (int n = 0; n < g_i_taps; n++) {
      // A Hamming-windowed sinc: the centre tap, n = 127, is 0.02, and the first zeros lie 50 rows
      // to either side of it.
      double l_window = 0.54 - 0.46 * cos(2.0 * M_PI * n / (g_i_taps - 1));
      m_taps[n] = 0.02 * BDS_Sinc(0.02 * (n - g_i_half)) * l_window;
    }
  }
};
}  // namespace

int BDS_RowGainFilter(const BDS_Image* i_source, BDS_Image* o_destination) {
  const uint32_t l_width = i_source->m_width;
  const uint32_t l_height = i_source->m_height;
  // An image too small to filter counts as success and leaves the destination untouched.
  if (l_width == 0 || l_height < g_u_minimumRows || !i_source->m_imageData ||
      !o_destination->m_imageData)
    return 0;
  static const BDS_RowGainKernel s_kernel;
  double* l_profile = static_cast<double*>(malloc((l_height + 2 * g_i_half) * sizeof(double)));
  double* l_filtered = static_cast<double*>(malloc(l_height * sizeof(double)));
  if (!l_profile || !l_filtered) {
    free(l_profile);
    free(l_filtered);
    return -1;
  }
  const unsigned char* l_pixels = i_source->m_imageData;
  for (uint32_t r = 0; r < l_height; r++) {
    const unsigned char* l_row = l_pixels + static_cast<uint64_t>(r) * l_width;
    uint64_t l_sum = 0;
    for (uint32_t c = 0; c < l_width; c++) l_sum += l_row[c];
    l_profile[g_i_half + r] = static_cast<double>(l_sum) / l_width;
  }
  // Mirrors without repeating the edge row: at k = 1, row 1 lands before row 0, and row l_height -
  // 2 after the last row.
  for (int k = 1; k <= g_i_half; k++) {
    l_profile[g_i_half - k] = l_profile[g_i_half + k];
    l_profile[g_i_half - 1 + l_height + k] = l_profile[g_i_half - 1 + l_height - k];
  }
  for (uint32_t r = 0; r < l_height; r++) {
    double l_sum = 0.0;
    for (int n = 0; n < g_i_taps; n++) l_sum += s_kernel.m_taps[n] * l_profile[r + n];
    l_filtered[r] = l_sum;
  }
  for (uint32_t r = 0; r < l_height; r++) {
    double l_mean = l_profile[g_i_half + r];
    const unsigned char* l_in = l_pixels + static_cast<uint64_t>(r) * l_width;
    unsigned char* l_out = o_destination->m_imageData + static_cast<uint64_t>(r) * l_width;
    // A black row has no gain to follow: it stays as it is.
    if (l_mean == 0.0) {
      if (l_out != l_in) memcpy(l_out, l_in, l_width);
      continue;
    }
    double l_gain = l_filtered[r] / l_mean;
    for (uint32_t c = 0; c < l_width; c++) {
      // Adding 0.5 before the truncating cast rounds to nearest: 101 at gain 1.5 is 151.5, stored
      // as 152.
      double l_value = l_in[c] * l_gain + 0.5;
      l_out[c] = l_value <= 255.0 ? static_cast<unsigned char>(l_value) : 255;
    }
  }
  free(l_profile);
  free(l_filtered);
  return 0;
}
