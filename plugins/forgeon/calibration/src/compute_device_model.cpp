// Device calibration: squares give a first homography, the crosses matched through it give a
// better one, crosses still unmatched are searched in the corrected image, and the final fit
// over all of them with its radial term is shifted to output coordinates and placed.
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "CalibrationTarget.h"
#include "DeviceCalibration.h"
#include "recover_marks.h"

namespace {

// Raw images the int image arithmetic carries (pixel indices included) with room to spare; the
// scanner's are about 2000 x 3000.
const uint32_t g_u_maxRawSide = 65535;
const uint64_t g_u_maxRawPixels = (uint64_t)1 << 26;

// Matches the marks through the inverse of i_H; the correspondences replace io_matches.
bool Match(const SegmentBlob* i_blobs, int i_count, const double i_H[9],
           const float i_points[CALIBRATION_TARGET_POINTS][2],
           int o_counters[CALIBRATION_TARGET_POINTS], std::vector<CalibrationMatch>* o_matches) {
  double l_inverse[9];
  if (Calibration_Invert3x3(i_H, l_inverse) != CALIBRATION_FIT_OK) return false;
  memset(o_counters, 0, sizeof(int) * CALIBRATION_TARGET_POINTS);
  CalibrationMatch* l_list = nullptr;
  int l_n = 0;
  if (Calibration_MatchMarks(i_blobs, i_count, l_inverse, i_points, CALIBRATION_TARGET_POINTS,
                             &l_list, &l_n, o_counters) != 0)
    return false;
  o_matches->assign(l_list, l_list + l_n);
  free(l_list);
  return l_n >= 4;
}

// Steps up to the final target-to-raw homography; CALIBRATION_MODEL_ERR_TARGET on any failure.
int FitTarget(const unsigned char* i_raw, int i_w, int i_h, unsigned int i_outWidth,
              unsigned int i_outHeight, std::vector<CalibrationMatch>* o_matches, double o_H[9]) {
  Calibration_BuildTargetModel(CALIBRATION_PIXELS_PER_MM);
  float l_points[CALIBRATION_TARGET_POINTS][2];
  Calibration_GetTargetPoints(l_points);
  double l_H[9];
  if (!Calibration_FindSquares(i_raw, i_w, i_h, l_H)) return CALIBRATION_MODEL_ERR_TARGET;
  SegmentBlob* l_blobs = nullptr;
  int l_count = 0;
  if (Calibration_FindMarks(i_raw, i_w, i_h, &l_blobs, &l_count) != 0)
    return CALIBRATION_MODEL_ERR_TARGET;
  int l_counters[CALIBRATION_TARGET_POINTS];
  const bool l_matched =
      Match(l_blobs, l_count, l_H, l_points, l_counters, o_matches) &&
      Calibration_FitHomography(o_matches->data(), (int)o_matches->size(), l_H) == 0 &&
      Match(l_blobs, l_count, l_H, l_points, l_counters, o_matches);
  free(l_blobs);
  if (!l_matched) return CALIBRATION_MODEL_ERR_TARGET;
  Calibration_RecoverMarks(i_raw, i_w, i_h, l_H, i_outWidth, i_outHeight, l_points, l_counters,
                           o_matches);
  if (o_matches->size() < 10) return CALIBRATION_MODEL_ERR_TARGET;
  if (Calibration_FitHomography(o_matches->data(), (int)o_matches->size(), o_H) != 0)
    return CALIBRATION_MODEL_ERR_TARGET;
  return 0;
}

}  // namespace

int Calibration_ComputeDeviceModel(const BDS_Image* i_raw, unsigned int i_outWidth,
                                   unsigned int i_outHeight, BDS_Buffer* o_model) {
  if (o_model == nullptr) return CALIBRATION_MODEL_ERR_ARGUMENT;
  o_model->m_data = nullptr;
  o_model->m_size = 0;
  if (i_raw == nullptr || i_raw->m_imageData == nullptr || i_raw->m_width == 0 ||
      i_raw->m_height == 0 || i_raw->m_width > g_u_maxRawSide || i_raw->m_height > g_u_maxRawSide ||
      (uint64_t)i_raw->m_width * i_raw->m_height > g_u_maxRawPixels || i_outWidth == 0 ||
      i_outHeight == 0 || i_outWidth > CALIBRATION_MAX_OUTPUT_SIDE ||
      i_outHeight > CALIBRATION_MAX_OUTPUT_SIDE)
    return CALIBRATION_MODEL_ERR_ARGUMENT;
  const int l_w = (int)i_raw->m_width, l_h = (int)i_raw->m_height;

  std::vector<CalibrationMatch> l_matches;
  GeometryModel l_model{};
  int l_rc =
      FitTarget(i_raw->m_imageData, l_w, l_h, i_outWidth, i_outHeight, &l_matches, l_model.H);
  if (l_rc != 0) return l_rc;
  Calibration_FitRadialDistortion(l_matches.data(), (int)l_matches.size(), l_w * 0.5, l_h * 0.5,
                                  &l_model);
  double l_shifted[9];
  GeometryLib_ShiftInput(l_model.H, (double)(i_outWidth / 2), (double)(i_outHeight / 2), l_shifted);
  memcpy(l_model.H, l_shifted, sizeof(l_shifted));
  l_model.rawWidth = (uint32_t)l_w;
  l_model.rawHeight = (uint32_t)l_h;

  l_rc = Calibration_PlaceOutputArea(&l_model, l_w, l_h, i_outWidth, i_outHeight);
  if (l_rc == CALIBRATION_MODEL_ERR_OUTSIDE) return l_rc;
  unsigned char* l_bytes = (unsigned char*)malloc(GEOMETRY_MODEL_SIZE);
  if (l_bytes == nullptr) return CALIBRATION_MODEL_ERR_ARGUMENT;
  GeometryLib_PackModel(&l_model, l_bytes);
  o_model->m_data = l_bytes;
  o_model->m_size = GEOMETRY_MODEL_SIZE;
  return l_rc;
}
