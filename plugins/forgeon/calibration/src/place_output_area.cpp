// Moves the mapped output area into the raw image by whole-pixel offsets where it can.
#include <stdint.h>

#include "DeviceCalibration.h"

namespace {

// Offset on one axis for the mapped span [i_min, i_max] in a raw extent i_extent.
int64_t Offset(int64_t i_min, int64_t i_max, int64_t i_extent) {
  // A span wider than the extent cannot fit, so the overhang is shared between both sides: [-31,
  // 1071] in 1000 gives 500 - 520 = -20.
  if (i_max - i_min > i_extent) return i_extent / 2 - (i_min + i_max) / 2;  // centre it
  if (i_min < 0) return -i_min;
  // Brings the maximum to the last pixel: 1000 in an extent of 1000 gives -1.
  if (i_max >= i_extent) return i_extent - i_max - 1;
  return 0;
}

}  // namespace

int Calibration_PlaceOutputArea(GeometryModel* io_model, int i_rawWidth, int i_rawHeight,
                                unsigned int i_outWidth, unsigned int i_outHeight) {
  if (io_model == nullptr || i_outWidth > CALIBRATION_MAX_OUTPUT_SIDE ||
      i_outHeight > CALIBRATION_MAX_OUTPUT_SIDE)
    return CALIBRATION_MODEL_ERR_ARGUMENT;
  unsigned char l_bytes[GEOMETRY_MODEL_SIZE];
  GeometryLib_PackModel(io_model, l_bytes);
  const BDS_Buffer l_buffer = {GEOMETRY_MODEL_SIZE, l_bytes};
  int l_minX, l_maxX, l_minY, l_maxY;
  GeometryLib_MapBorder(&l_buffer, (uint32_t)i_rawWidth, (uint32_t)i_rawHeight, 0, 0,
                        (int)i_outWidth, (int)i_outHeight, &l_minX, &l_maxX, &l_minY, &l_maxY);
  const int64_t l_w = i_rawWidth, l_h = i_rawHeight;
  // Returns before the model is touched, so a refused placement leaves the old offsets in place.
  if (l_minX < -200 || l_minY < -200 || l_maxX >= l_w + 200 || l_maxY >= l_h + 200)
    return CALIBRATION_MODEL_ERR_OUTSIDE;
  if (l_minX >= 0 && l_minY >= 0 && l_maxX < l_w && l_maxY < l_h) return CALIBRATION_MODEL_INSIDE;
  const int64_t l_offsetX = Offset(l_minX, l_maxX, l_w);
  const int64_t l_offsetY = Offset(l_minY, l_maxY, l_h);
  if (l_offsetX != 0 || l_offsetY != 0) {
    // The 200-pixel bound above keeps these values small, so narrowing them loses nothing. They
    // replace the model's offsets rather than adding to them.
    io_model->offsetX = (int32_t)l_offsetX;
    io_model->offsetY = (int32_t)l_offsetY;
  }
  // Only the height decides between these results; a span that is too wide still counts as
  // shifted. The offsets are already written by now, even for the too-high result. With a raw
  // height of 1000, a span of 1003 gives 3 and one of 1004 gives 4.
  const int64_t l_excess = ((int64_t)l_maxY - l_minY) - l_h;
  if (l_excess >= 4) return CALIBRATION_MODEL_ERR_TOO_HIGH;
  if (l_excess >= 0) return CALIBRATION_MODEL_SLIGHTLY_HIGH;
  return CALIBRATION_MODEL_SHIFTED;
}
