// What the emulated scanner carries and shows: container 3, the calibration block, and frames
// that the block's own model corrects into an image with the fingers where the scene put them.
#include "CalibrationParameters.h"
#include "DefaultModel.h"
#include "FrameRenderer.h"
#include "GeometryLib.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>

namespace dravik_emulator {
namespace {

uint16_t u16(const std::vector<unsigned char>& i_bytes, size_t i_at) {
  return (uint16_t)(i_bytes[i_at] | (i_bytes[i_at + 1] << 8));
}

TEST(EmulatorModel, ManufacturingContainerAndCalibrationBlockAreWhatTheOpenReads) {
  // Built directly, without plugging it into the bus, as only its containers are examined.
  Scanner l_scanner{ScannerConfig()};
  const std::vector<unsigned char> l_c3 = l_scanner.container(3);
  ASSERT_EQ(l_c3.size(), 56u);
  EXPECT_EQ(l_c3[0], 0x80);
  EXPECT_EQ(l_c3[1], 1);
  EXPECT_EQ(u16(l_c3, 2), CALIBRATION_PARAMETERS_SIZE);
  // The raw rectangle as x, y, width, height, then the output rectangle in the same order. Eight
  // 16-bit values from byte 4 fill the record up to byte 19.
  const uint16_t kArea1[8] = {0, 0, 2000, 3000, 0, 0, 1600, 1500};
  for (int l_k = 0; l_k < 8; ++l_k) EXPECT_EQ(u16(l_c3, (size_t)(4 + 2 * l_k)), kArea1[l_k]);

  std::vector<unsigned char> l_c5 = l_scanner.container(5);
  ASSERT_EQ(l_c5.size(), (size_t)CALIBRATION_PARAMETERS_SIZE);
  uint16_t l_length = 0;
  // The block's geometry part can be located from the field at its end or from its length; both
  // ways must pass on the same bytes.
  EXPECT_EQ(
      CalibrationParameters_CheckGeometry(l_c5.data(), CALIBRATION_CHECK_FROM_END_FIELD, &l_length),
      0);
  EXPECT_EQ(
      CalibrationParameters_CheckGeometry(l_c5.data(), CALIBRATION_CHECK_FROM_LENGTH, &l_length),
      0);
  EXPECT_EQ(l_length, GEOMETRY_MODEL_SIZE);
  BDS_Buffer l_block = {CALIBRATION_PARAMETERS_SIZE, l_c5.data()};
  BDS_Buffer l_payload = {0, nullptr};
  ASSERT_EQ(CalibrationParameters_Unpack(&l_block, &l_payload), 0);
  GeometryModel l_model;
  GeometryLib_UnpackModel(l_payload.m_data, &l_model);
  // Unpacking allocates the payload and leaves it to the caller, who frees it once the model has
  // been read out.
  free(l_payload.m_data);
  const GeometryModel l_default = DefaultModel();
  // Compared byte for byte, as the matrix must come through packing and unpacking without any
  // rounding.
  EXPECT_EQ(memcmp(l_model.H, l_default.H, sizeof(l_model.H)), 0);
  EXPECT_EQ(l_model.rawWidth, 2000u);
  EXPECT_EQ(l_model.rawHeight, 3000u);
  int l_width = 0;
  int l_height = 0;
  std::vector<unsigned char> l_grid(13500);
  unsigned int l_gridLength = 0;
  ASSERT_EQ(
      CalibrationParameters_ReadBlackImageRecord(l_c5.data(), &l_width, &l_height, l_grid.data(),
                                                 (unsigned int)l_grid.size(), &l_gridLength),
      0);
  EXPECT_EQ(l_width, 2000);
  EXPECT_EQ(l_height, 3000);
  // 63 x 188 is 11844 values, which fits the 13500 bytes offered.
  EXPECT_EQ(l_gridLength, 63u * 188u);
  EXPECT_EQ(l_grid[0], EMULATOR_BLACK_LEVEL);
}

TEST(EmulatorModel, BlankContainerChoices) {
  ScannerConfig l_config;
  l_config.m_sensorId = 0;
  l_config.m_layout = 0;
  l_config.m_calibrationBlock = false;
  Scanner l_scanner{l_config};
  EXPECT_EQ(l_scanner.container(3)[0], 0);
  EXPECT_EQ(u16(l_scanner.container(3), 2), 0);
  const std::vector<unsigned char> l_c5 = l_scanner.container(5);
  EXPECT_TRUE(std::all_of(l_c5.begin(), l_c5.end(), [](unsigned char i_b) { return i_b == 0; }));
  // Changing the sensor id afterwards must show in container 3 at once, without building a new
  // scanner.
  l_scanner.setSensorId(0xC3);
  EXPECT_EQ(l_scanner.container(3)[0], 0xC3);
}

TEST(EmulatorModel, RawToOutputInvertsTheModelWithItsRadialTerm) {
  GeometryModel l_model = DefaultModel();
  // Radial terms are set so that the inverse must undo the lens distortion as well as the
  // homography.
  l_model.k1 = 0.004;
  l_model.k2 = -0.0002;
  const FrameRenderer l_renderer(l_model);
  // The points include the corners of the 1600 x 1500 output, far from the centre, where radial
  // distortion is strongest.
  for (int l_u : {0, 333, 800, 1599}) {
    for (int l_v : {0, 700, 1499}) {
      double l_x = 0.0;
      double l_y = 0.0;
      // Goes forward from output to raw with the library, then back with the renderer. The
      // distortion is centred on the middle of the raw frame, (1000, 1500).
      GeometryLib_ProjectPoint(l_u, l_v, l_model.rawWidth * 0.5, l_model.rawHeight * 0.5, &l_model,
                               &l_x, &l_y);
      double l_u2 = 0.0;
      double l_v2 = 0.0;
      l_renderer.rawToOutput(l_x, l_y, &l_u2, &l_v2);
      EXPECT_NEAR(l_u2, l_u, 1e-3);
      EXPECT_NEAR(l_v2, l_v, 1e-3);
    }
  }
}

TEST(EmulatorModel, OpticsMirrorTransposeAndStretch) {
  const GeometryModel l_model = DefaultModel();
  double l_x0, l_y0, l_x1, l_y1, l_x2, l_y2;
  // Differences from the image of the origin cancel the shift, leaving only the directions and
  // scales of the two axes.
  GeometryLib_ApplyHomography(&l_model, 0, 0, &l_x0, &l_y0);
  GeometryLib_ApplyHomography(&l_model, 100, 0, &l_x1, &l_y1);  // along an output row
  GeometryLib_ApplyHomography(&l_model, 0, 100, &l_x2, &l_y2);  // down an output column
  EXPECT_NEAR(l_x1 - l_x0, 0.0, 1e-9) << "transposed: output columns run along raw rows";
  // 100 output columns cover 185 raw rows, so 1600 columns take 2960 of the 3000 rows. Likewise
  // 1500 output rows take 1950 of the 2000 raw columns.
  EXPECT_NEAR(l_y1 - l_y0, -185.0, 1e-9);
  EXPECT_NEAR(l_x2 - l_x0, -130.0, 1e-9);
  EXPECT_NEAR(l_y2 - l_y0, 0.0, 1e-9);
  // Mirrored: the map reverses orientation, which the manufacturing target detection needs.
  const double l_det = (l_x1 - l_x0) * (l_y2 - l_y0) - (l_y1 - l_y0) * (l_x2 - l_x0);
  EXPECT_LT(l_det, 0.0);
}

// Minimum and maximum start at opposite extremes, so the first pixel sets both.
struct Window {
  int m_min = 255;
  int m_max = 0;
  double m_mean = 0.0;
};

// Covers a square of 2 x i_half + 1 pixels a side, 961 pixels for a half of 15. There is no bounds
// check, so callers must keep the square inside the image.
Window window(const std::vector<unsigned char>& i_image, int i_width, int i_cx, int i_cy,
              int i_half) {
  Window l_w;
  double l_sum = 0.0;
  int l_n = 0;
  for (int l_y = i_cy - i_half; l_y <= i_cy + i_half; ++l_y)
    for (int l_x = i_cx - i_half; l_x <= i_cx + i_half; ++l_x) {
      const int l_p = i_image[(size_t)l_y * i_width + l_x];
      l_w.m_min = std::min(l_w.m_min, l_p);
      l_w.m_max = std::max(l_w.m_max, l_p);
      l_sum += l_p;
      ++l_n;
    }
  l_w.m_mean = l_sum / l_n;
  return l_w;
}

TEST(EmulatorModel, CorrectedFrameShowsTheFingersWhereTheScenePutThem) {
  const GeometryModel l_model = DefaultModel();
  SceneStep l_step;
  l_step.m_kind = SceneKind::Fingers;
  l_step.m_fingers = standardFingers(4);
  const uint16_t l_raw[4] = {0, 0, 2000, 3000};
  // The renderer applies the model to draw the raw frame, and the corrector below must undo it
  // with the same model, so a disagreement between the two moves or blurs the fingers.
  std::vector<unsigned char> l_pixels = FrameRenderer(l_model).render(l_step, l_raw, 235);

  unsigned char l_bytes[GEOMETRY_MODEL_SIZE];
  GeometryLib_PackModel(&l_model, l_bytes);
  BDS_Buffer l_modelBuffer = {GEOMETRY_MODEL_SIZE, l_bytes};
  const uint16_t l_output[4] = {0, 0, 1600, 1500};
  GeometryCorrector* l_corrector = nullptr;
  ASSERT_EQ(GeometryLib_Create(&l_corrector), 0);
  ASSERT_EQ(GeometryLib_BuildMaps(&l_corrector, &l_modelBuffer, l_raw, l_output), 0);
  BDS_Image l_rawImage;
  memset(&l_rawImage, 0, sizeof(l_rawImage));
  l_rawImage.m_width = 2000;
  l_rawImage.m_height = 3000;
  // The image structures only point at the vectors' memory, so both vectors must stay alive and
  // keep their size until the correction is done.
  l_rawImage.m_imageData = l_pixels.data();
  std::vector<unsigned char> l_corrected(1600u * 1500u);
  BDS_Image l_out;
  memset(&l_out, 0, sizeof(l_out));
  l_out.m_width = 1600;
  l_out.m_height = 1500;
  l_out.m_imageData = l_corrected.data();
  ASSERT_EQ(GeometryLib_CorrectImage(&l_corrector, &l_rawImage, 1, &l_out), 0);
  GeometryLib_Destroy(&l_corrector);

  for (const Finger& l_finger : l_step.m_fingers) {
    // The mean shows that a finger darkens the glass, the spread that it has ridges and is not a
    // plain dark patch.
    const Window l_in = window(l_corrected, 1600, (int)l_finger.m_x, (int)l_finger.m_y, 15);
    EXPECT_LT(l_in.m_mean, 170.0) << "finger at " << l_finger.m_x;
    EXPECT_GE(l_in.m_max - l_in.m_min, 50) << "ridges at " << l_finger.m_x;
    const Window l_gap = window(l_corrected, 1600, (int)l_finger.m_x + 200, (int)l_finger.m_y, 10);
    // 200 is half the spacing of the fingers, so this looks midway between two of them. The limit
    // 1590 keeps the window's 10 pixels to the right within the 1600-pixel row.
    if (l_finger.m_x + 200 < 1590) {
      EXPECT_GT(l_gap.m_mean, 225.0) << "glass beside " << l_finger.m_x;
    }
  }
  EXPECT_GT(window(l_corrected, 1600, 800, 100, 10).m_mean, 225.0) << "glass above the fingers";
  EXPECT_GT(window(l_corrected, 1600, 800, 1400, 10).m_mean, 225.0) << "glass below";
}

}  // namespace
}  // namespace dravik_emulator
