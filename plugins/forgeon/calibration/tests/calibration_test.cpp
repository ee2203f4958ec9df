/*
 * Runs the whole device calibration on rendered target images whose true output-to-raw mapping is
 * known. A scene is rendered, calibrated and unpacked into an outcome, and the resulting model is
 * then judged by how far its mapped points lie from the true ones. Variations of the scene cover
 * tilt, a shifted area, sparse or oversized crosses and optics of the wrong orientation. Unusable
 * arguments are passed to the calibration directly, without a rendered scene.
 */
#include "DeviceCalibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "target_render.h"

namespace {

using forgeon_test::TargetScene;

// m_model holds meaningful values only when m_hasModel is set; otherwise it stays zeroed.
struct Outcome {
  int m_result = 0;
  GeometryModel m_model{};
  bool m_hasModel = false;
};

Outcome Calibrate(const TargetScene& i_scene) {
  std::vector<unsigned char> l_raw = forgeon_test::Render(i_scene);
  BDS_Image l_img{};
  l_img.m_width = (uint32_t)i_scene.m_rawWidth;
  l_img.m_height = (uint32_t)i_scene.m_rawHeight;
  l_img.m_imageData = l_raw.data();
  BDS_Buffer l_buffer = {0, nullptr};
  Outcome l_out;
  l_out.m_result =
      Calibration_ComputeDeviceModel(&l_img, i_scene.m_outWidth, i_scene.m_outHeight, &l_buffer);
  // Whether a model exists is read from the buffer and not from the result code, so tests can
  // check the two against each other. The packed bytes belong to the caller and are freed once
  // unpacked.
  if (l_buffer.m_data != nullptr) {
    EXPECT_EQ(l_buffer.m_size, GEOMETRY_MODEL_SIZE);
    GeometryLib_UnpackModel(l_buffer.m_data, &l_out.m_model);
    l_out.m_hasModel = true;
    free(l_buffer.m_data);
  }
  return l_out;
}

// Largest distance between the fitted and the true raw position over a grid of output points.
double WorstError(const TargetScene& i_scene, const GeometryModel& i_model) {
  // The offsets are folded into a copy, so the error includes any placement shift the model
  // carries.
  GeometryModel l_folded;
  GeometryLib_FoldOffsets(&i_model, &l_folded);
  double l_worst = 0.0;
  for (int l_v = 0; l_v <= (int)i_scene.m_outHeight; l_v += 100)
    for (int l_u = 0; l_u <= (int)i_scene.m_outWidth; l_u += 100) {
      double l_x, l_y;
      // Uses the raw image centre, the same centre about which the calibration fits the radial
      // term.
      GeometryLib_MapPoint(l_u, l_v, i_model.rawWidth * 0.5, i_model.rawHeight * 0.5, &l_folded,
                           &l_x, &l_y);
      const double* l_h = i_scene.m_H;
      // The true position needs the perspective divide: with a third row of 0, 2e-6, 1 the divisor
      // at v = 1500 is 1.003.
      const double l_w = l_h[6] * l_u + l_h[7] * l_v + l_h[8];
      const double l_ex = (l_h[0] * l_u + l_h[1] * l_v + l_h[2]) / l_w;
      const double l_ey = (l_h[3] * l_u + l_h[4] * l_v + l_h[5]) / l_w;
      l_worst = std::fmax(l_worst, std::hypot(l_x - l_ex, l_y - l_ey));
    }
  return l_worst;
}

TEST(DeviceCalibration, RecoversTheScannersModelFromTheTarget) {
  TargetScene l_scene;
  const Outcome l_out = Calibrate(l_scene);
  ASSERT_EQ(l_out.m_result, CALIBRATION_MODEL_INSIDE);
  ASSERT_TRUE(l_out.m_hasModel);
  EXPECT_EQ(l_out.m_model.rawWidth, 2000u);
  EXPECT_EQ(l_out.m_model.rawHeight, 3000u);
  EXPECT_EQ(l_out.m_model.offsetX, 0);
  EXPECT_EQ(l_out.m_model.offsetY, 0);
  // The radial fit sets k1 only, so k2 must be exactly 0.
  EXPECT_EQ(l_out.m_model.k2, 0.0);
  EXPECT_LT(WorstError(l_scene, l_out.m_model), 1.0);
}

TEST(DeviceCalibration, PerspectiveAndShiftedPlacement) {
  TargetScene l_scene;
  // A slight tilt, and the whole area moved 40 raw pixels past the left edge.
  const double l_h[9] = {0.0, 1.3, -40.0, 1.85, 0.0, 20.0, 0.0, 2e-6, 1.0};
  for (int l_i = 0; l_i < 9; ++l_i) l_scene.m_H[l_i] = l_h[l_i];
  const Outcome l_out = Calibrate(l_scene);
  ASSERT_EQ(l_out.m_result, CALIBRATION_MODEL_SHIFTED);
  // Output (0, 0) maps to x = -40 and the border box starts one pixel further out, at -41, so 41
  // brings it to 0. The tolerance covers small errors of the fit.
  EXPECT_NEAR(l_out.m_model.offsetX, 41, 2);
  EXPECT_EQ(l_out.m_model.offsetY, 0);
  // The scene's true mapping knows nothing of the placement shift, so the offset is removed before
  // comparing.
  GeometryModel l_unshifted = l_out.m_model;
  l_unshifted.offsetX = 0;
  EXPECT_LT(WorstError(l_scene, l_unshifted), 2.0);
}

// Crosses that the detection misses are found again in the corrected image; the fit needs 10.
struct SparseCase {
  const char* m_what;
  int m_printed;    // crosses printed, the first of them of the usual size
  int m_oversized;  // then this many that only the recovery finds
  int m_result;
};

class SparseTarget : public ::testing::TestWithParam<SparseCase> {};

TEST_P(SparseTarget, UnmatchedCrossesAreRecoveredAndTenAreNeeded) {
  const SparseCase& l_c = GetParam();
  // 31 crosses are visible (cross 8 lies inside the big square); the kept ones are spread over
  // the target rather than taken along one edge.
  std::vector<int> l_visible;
  for (int l_p = 0; l_p < CALIBRATION_TARGET_POINTS; ++l_p)
    if (l_p != 8) l_visible.push_back(l_p);
  TargetScene l_scene;
  for (size_t l_i = 0; l_i < l_visible.size(); ++l_i) {
    // 7 and 31 share no factor, so the steps reach each visible cross once, in the order 0, 7, 14,
    // 21, 28, 4 and so on.
    const int l_p = l_visible[(l_i * 7) % l_visible.size()];
    // The order splits into usual, oversized and missing crosses. With 24 printed and 20
    // oversized, steps 0 to 3 are usual, 4 to 23 oversized and the rest missing.
    if ((int)l_i >= l_c.m_printed)
      l_scene.m_missingCrosses.push_back(l_p);
    else if ((int)l_i >= l_c.m_printed - l_c.m_oversized)
      l_scene.m_oversizedCrosses.push_back(l_p);
  }
  const Outcome l_out = Calibrate(l_scene);
  EXPECT_EQ(l_out.m_result, l_c.m_result);
  EXPECT_EQ(l_out.m_hasModel, l_c.m_result == CALIBRATION_MODEL_INSIDE);
  // Few crosses, and recovered positions in whole output pixels: a looser bound.
  if (l_out.m_hasModel) {
    EXPECT_LT(WorstError(l_scene, l_out.m_model), 4.0);
  }
}

// The cases sit on both sides of the limit of 10: nine matched plus one recovered passes, eight
// plus one does not. Three crosses fail earlier, since matching needs at least 4 before recovery
// starts. The first field becomes part of the test name, so it must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    DeviceCalibration, SparseTarget,
    ::testing::Values(SparseCase{"nine", 9, 0, CALIBRATION_MODEL_ERR_TARGET},
                      SparseCase{"ten", 10, 0, CALIBRATION_MODEL_INSIDE},
                      SparseCase{"nine_and_one_recovered", 10, 1, CALIBRATION_MODEL_INSIDE},
                      SparseCase{"eight_and_one_recovered", 9, 1, CALIBRATION_MODEL_ERR_TARGET},
                      SparseCase{"four_and_twenty_recovered", 24, 20, CALIBRATION_MODEL_INSIDE},
                      SparseCase{"three", 3, 0, CALIBRATION_MODEL_ERR_TARGET}),
    [](const ::testing::TestParamInfo<SparseCase>& i_info) { return i_info.param.m_what; });

// Both mappings have a positive determinant, 1.3 * 1.85 = 2.405 and 1.2 * 1.75 = 2.1, whereas the
// swapped axes of the accepted perspective scene give about -2.405.
TEST(DeviceCalibration, OrientationPreservingOpticsFailTheTarget) {
  struct Case {
    const char* what;
    double h[9];
  } l_cases[] = {
      // Mirrored and transposed, a rotation: the squares' corners name the wrong way round.
      {"rotation", {0.0, -1.3, 1975.0, 1.85, 0.0, 20.0, 0.0, 0.0, 1.0}},
      {"plain scale", {1.2, 0.0, 40.0, 0.0, 1.75, 100.0, 0.0, 0.0, 1.0}},
  };
  for (const Case& l_c : l_cases) {
    TargetScene l_scene;
    for (int l_i = 0; l_i < 9; ++l_i) l_scene.m_H[l_i] = l_c.h[l_i];
    const Outcome l_out = Calibrate(l_scene);
    EXPECT_EQ(l_out.m_result, CALIBRATION_MODEL_ERR_TARGET) << l_c.what;
    EXPECT_FALSE(l_out.m_hasModel) << l_c.what;
  }
}

TEST(DeviceCalibration, RefusesMissingOrUnusableArguments) {
  std::vector<unsigned char> l_pixels(64 * 64, 230);
  BDS_Image l_img{};
  l_img.m_width = l_img.m_height = 64;
  l_img.m_imageData = l_pixels.data();
  BDS_Image l_noPixels = l_img;
  l_noPixels.m_imageData = nullptr;
  BDS_Image l_huge = l_img;
  // 70000 x 64 is only about 4.5 million pixels, so the limit of 65535 per side is what refuses
  // it.
  l_huge.m_width = 70000;
  BDS_Image l_large = l_img;
  // Each side is within its limit here, so the refusal comes from the cap of 2^26, about 67
  // million pixels. The buffer holds just 64 x 64 bytes, so this must happen before any pixel is
  // read.
  l_large.m_width = l_large.m_height = 9000;  // 81 million pixels
  BDS_Image l_tiny = l_img;
  l_tiny.m_width = l_tiny.m_height = 1;
  // Starts with a non-null pointer and a non-zero size, so the checks below show that a failing
  // call clears both.
  BDS_Buffer l_buffer = {5, reinterpret_cast<unsigned char*>(&l_buffer)};
  struct Case {
    const BDS_Image* image;
    unsigned w, h;
    BDS_Buffer* out;
    int result;
  } l_cases[] = {
      {nullptr, 1600, 1500, &l_buffer, CALIBRATION_MODEL_ERR_ARGUMENT},
      {&l_noPixels, 1600, 1500, &l_buffer, CALIBRATION_MODEL_ERR_ARGUMENT},
      {&l_img, 1600, 1500, nullptr, CALIBRATION_MODEL_ERR_ARGUMENT},
      {&l_huge, 1600, 1500, &l_buffer, CALIBRATION_MODEL_ERR_ARGUMENT},
      {&l_large, 1600, 1500, &l_buffer, CALIBRATION_MODEL_ERR_ARGUMENT},
      {&l_img, 0xFFFFFFFFu, 1500, &l_buffer, CALIBRATION_MODEL_ERR_ARGUMENT},  // a negative int
      {&l_img, 1600, 1500, &l_buffer, CALIBRATION_MODEL_ERR_TARGET},           // blank paper
      {&l_tiny, 1600, 1500, &l_buffer, CALIBRATION_MODEL_ERR_TARGET},
  };
  for (const Case& l_c : l_cases) {
    EXPECT_EQ(Calibration_ComputeDeviceModel(l_c.image, l_c.w, l_c.h, l_c.out), l_c.result);
    // The case with a null output never touches l_buffer and passes because earlier cases have
    // cleared it, so it must not come first.
    EXPECT_EQ(l_buffer.m_data, nullptr);
    EXPECT_EQ(l_buffer.m_size, 0);
  }
}

}  // namespace
