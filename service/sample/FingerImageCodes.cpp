/*
 * Translates a description's compression code into the one written in the record, and grades
 * resolution and depth into an acquisition level. Both are plain lookups without state; an unknown
 * code gives -1 and an image below every row gives 0.
 */
#include "FingerImageCodes.h"

int writtenCompressionCode(int i_descriptionCode) {
  switch (i_descriptionCode) {
    case 0: return 0;  // uncompressed, no bit packing
    case 2: return 2;  // WSQ
    case 3: return 1;  // uncompressed, bit packed
    case 4: return 3;  // JPEG
    case 5: return 4;  // JPEG 2000
    case 6: return 5;  // PNG
    default: return -1;
  }
}

uint16_t imageAcquisitionLevel(int i_scaleUnits, uint16_t i_horizontalResolution,
                               uint16_t i_verticalResolution, uint8_t i_pixelDepth) {
  struct Row {
    uint16_t m_perInch;
    uint16_t m_perCm;
    uint8_t m_minDepth;
    uint16_t m_level;
  };
  static const Row l_rows[] = {
      {1000, 394, 8, 41}, {500, 197, 8, 31}, {250, 98, 3, 20}, {125, 49, 1, 10}};
  // Rows run from strictest to loosest, so the first match is the highest level: 500 x 500 per
  // inch at depth 8 fails the first row and gives 31.
  for (const Row& l_row : l_rows) {
    const uint16_t l_min = i_scaleUnits == 2 ? l_row.m_perCm : l_row.m_perInch;
    if (i_horizontalResolution >= l_min && i_verticalResolution >= l_min &&
        i_pixelDepth >= l_row.m_minDepth)
      return l_row.m_level;
  }
  return 0;
}
