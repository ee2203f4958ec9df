// The measurement loop and the analysis block it fills.
#include <stdint.h>
#include <string.h>

#include "CrossDetection.h"

namespace {

// Flat paper already scores 0.8, since 144 of the template's 225 cells are bright and sqrt(144 /
// 225) = 0.8; the limit has to stay above that.
const double g_d_minCorrelation = 0.9;
const int g_i_templateCentre = 7;

// Shifts put the low byte first whatever the host's byte order: 1489 (0x5D1) becomes D1 05 00 00.
void putLe32(unsigned char* o_bytes, int i_value) {
  const uint32_t l_value = (uint32_t)i_value;
  for (int i = 0; i < 4; ++i) o_bytes[i] = (unsigned char)(l_value >> (8 * i));
}

void putCorner(unsigned char* io_block, int i_offset, const CrossDetection_Point* i_found,
               int i_foundCount, int i_cross) {
  if (i_cross >= i_foundCount) return;  // not measured: the pair stays 0
  putLe32(io_block + i_offset, i_found[i_cross].m_x);
  putLe32(io_block + i_offset + 4, i_found[i_cross].m_y);
}

}  // namespace

void CrossDetection_MeasureAll(const unsigned char* i_pixels, int i_width, int i_height,
                               CrossDetection_Point o_found[CROSSDETECTION_CROSS_COUNT],
                               int* o_foundCount) {
  *o_foundCount = 0;
  for (int i = 0; i < CROSSDETECTION_CROSS_COUNT; ++i) {
    float l_x = 0;
    float l_y = 0;
    CrossDetection_ExpectedPosition(i, &l_x, &l_y);
    const CrossDetection_Window l_window =
        CrossDetection_SearchWindow((int)(l_x + 0.5f), (int)(l_y + 0.5f), i_width, i_height);
    CrossDetection_Point l_best;
    // A window too small for the template scores -1 and so ends the loop here as well; entries
    // from i onwards stay unwritten.
    if (CrossDetection_Correlate(i_pixels, i_width, l_window, &l_best) <= g_d_minCorrelation) {
      return;
    }
    // The correlation yields the template's top-left corner within the window; 7 moves it to the
    // centre cell. Cross 0 unshifted: 61 + 43 + 7 = 111.
    o_found[i].m_x = l_window.m_x + l_best.m_x + g_i_templateCentre;
    o_found[i].m_y = l_window.m_y + l_best.m_y + g_i_templateCentre;
    *o_foundCount = i + 1;
  }
}

int CrossDetection_Analyse(const unsigned char* i_pixels, int i_width, int i_height, unsigned char*,
                           BDS_Buffer* io_result, int) {
  if (io_result == nullptr || io_result->m_data == nullptr ||
      io_result->m_size < CROSSDETECTION_RESULT_SIZE) {
    return CROSSDETECTION_ERR_NOT_FOUND;
  }
  // Not initialised: putCorner reads only entries below l_foundCount, which stays 0 when the
  // measurement is skipped.
  CrossDetection_Point l_found[CROSSDETECTION_CROSS_COUNT];
  int l_foundCount = 0;
  if (i_pixels != nullptr && i_width > 0 && i_height > 0) {
    CrossDetection_MeasureAll(i_pixels, i_width, i_height, l_found, &l_foundCount);
  }
  // Starting from zeros leaves unmeasured corners and all other bytes 0, and the single copy below
  // overwrites the caller's old content.
  unsigned char l_block[CROSSDETECTION_RESULT_SIZE] = {};
  putCorner(l_block, CROSSDETECTION_TOP_LEFT_OFFSET, l_found, l_foundCount, 0);
  putCorner(l_block, CROSSDETECTION_TOP_RIGHT_OFFSET, l_found, l_foundCount, 4);
  putCorner(l_block, CROSSDETECTION_BOTTOM_LEFT_OFFSET, l_found, l_foundCount, 27);
  memcpy(io_result->m_data, l_block, sizeof(l_block));
  return l_foundCount == CROSSDETECTION_CROSS_COUNT ? CROSSDETECTION_OK
                                                    : CROSSDETECTION_ERR_NOT_FOUND;
}
