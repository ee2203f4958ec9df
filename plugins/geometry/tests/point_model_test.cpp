/*
 * Checks how a model turns output points into raw points, how its homography is edited and stored,
 * and which raw rectangle a mapped output rectangle needs. The point functions are compared with a
 * separate long double evaluation, and the edited homographies with the unedited one plus the
 * expected shift or scale. The border tests use pure translations, so their bounds can be worked
 * out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "GeometryLib.h"
#include "geometry_test_models.h"

using geometry_test::Model;
using geometry_test::ScannerLike;

namespace {

// The point model written out again, in long double, as the stored model describes it.
void Independent(const GeometryModel& i_m, int i_u, int i_v, long double i_cx, long double i_cy,
                 long double* o_x, long double* o_y) {
  long double l_p[3];
  for (int l_r = 0; l_r < 3; ++l_r)
    l_p[l_r] = (long double)i_m.H[3 * l_r] * i_u + (long double)i_m.H[3 * l_r + 1] * i_v +
               (long double)i_m.H[3 * l_r + 2];
  // The homography gives homogeneous coordinates, so the division by the third comes first. The
  // radial term then works on the distance from the centre, not from the origin.
  const long double l_dx = l_p[0] / l_p[2] - i_cx, l_dy = l_p[1] / l_p[2] - i_cy;
  // Dividing by 1e6 measures the radius in thousands of pixels. With k1 = 2e-3, a point 1000
  // pixels from the centre has l_r2 = 1 and moves outwards by about 2 pixels.
  const long double l_r2 = (l_dx * l_dx + l_dy * l_dy) / 1e6L;
  const long double l_s = 1 + i_m.k1 * l_r2 + i_m.k2 * l_r2 * l_r2;
  *o_x = i_cx + l_s * l_dx;
  *o_y = i_cy + l_s * l_dy;
}

}  // namespace

TEST(GeometryPointModel, MatchesAnIndependentEvaluation) {
  const GeometryModel l_m = ScannerLike();
  const int l_points[][2] = {{0, 0}, {1599, 0}, {0, 1499}, {1599, 1499}, {800, 750}, {-20, 1600}};
  for (const auto& l_p : l_points) {
    double l_x, l_y, l_mx, l_my;
    GeometryLib_ProjectPoint(l_p[0], l_p[1], 1000.0, 1500.0, &l_m, &l_x, &l_y);
    GeometryLib_MapPoint(l_p[0], l_p[1], 1000.0, 1500.0, &l_m, &l_mx, &l_my);
    long double l_rx, l_ry;
    // Independent never reads offsetX or offsetY, though this model has 3 and -2. Agreement
    // therefore means ProjectPoint leaves them out too, and callers that need them must fold them
    // in first.
    Independent(l_m, l_p[0], l_p[1], 1000.0L, 1500.0L, &l_rx, &l_ry);
    EXPECT_NEAR(l_x, (double)l_rx, 1e-9) << l_p[0] << "," << l_p[1];
    EXPECT_NEAR(l_y, (double)l_ry, 1e-9);
    // MapPoint has to match ProjectPoint bit for bit, not just within a tolerance.
    EXPECT_EQ(l_mx, l_x);
    EXPECT_EQ(l_my, l_y);
    double l_hx, l_hy;
    GeometryLib_ApplyHomography(&l_m, l_p[0], l_p[1], &l_hx, &l_hy);
    const GeometryModel l_flat = Model(l_m.H, 0.0, 0.0, 0, 0, 2000, 3000);
    GeometryLib_ProjectPoint(l_p[0], l_p[1], 1000.0, 1500.0, &l_flat, &l_x, &l_y);
    EXPECT_NEAR(l_hx, l_x, 1e-9);  // without radial terms the model is its homography
    EXPECT_NEAR(l_hy, l_y, 1e-9);
  }
}

TEST(GeometryPointModel, FoldingOffsetsShiftsTheRawPoint) {
  const GeometryModel l_base = ScannerLike();
  struct Case {
    int ox, oy;
  } l_cases[] = {{0, 0}, {5, -2}, {-40, 17}};
  for (const Case& l_c : l_cases) {
    GeometryModel l_m = l_base;
    l_m.offsetX = l_c.ox;
    l_m.offsetY = l_c.oy;
    GeometryModel l_folded;
    // The fill makes any checked field that FoldOffsets fails to write show up as a wrong value.
    std::memset(&l_folded, 0x7F, sizeof l_folded);
    GeometryLib_FoldOffsets(&l_m, &l_folded);
    EXPECT_EQ(l_folded.k1, l_m.k1);
    // The offsets stay in the folded model although H now contains them, so folding the result
    // again would apply them twice.
    EXPECT_EQ(l_folded.offsetX, l_c.ox);
    int l_gx = 0, l_gy = 0;
    GeometryLib_GetOffsets(&l_m, &l_gx, &l_gy);
    EXPECT_EQ(l_gx, l_c.ox);
    EXPECT_EQ(l_gy, l_c.oy);
    for (int l_u : {0, 700, 1599})
      for (int l_v : {0, 1499}) {
        double l_x0, l_y0, l_x1, l_y1;
        GeometryLib_ApplyHomography(&l_m, l_u, l_v, &l_x0, &l_y0);
        GeometryLib_ApplyHomography(&l_folded, l_u, l_v, &l_x1, &l_y1);
        // The shift must hold after the perspective division. Adding 5 to H[2] alone would be off
        // by about 7e-4 at (1599, 1499), where the divisor is about 0.99986, far beyond this
        // tolerance.
        EXPECT_NEAR(l_x1, l_x0 + l_c.ox, 1e-9);
        EXPECT_NEAR(l_y1, l_y0 + l_c.oy, 1e-9);
      }
    if (l_c.ox == 0 && l_c.oy == 0) {
      // Zero offsets must leave the matrix unchanged to the last bit.
      EXPECT_EQ(std::memcmp(l_folded.H, l_m.H, sizeof l_m.H), 0);
    }
  }
}

TEST(GeometryPointModel, ShiftAndScaleOfTheHomography) {
  const GeometryModel l_m = ScannerLike();
  double l_shifted[9], l_scaled[9];
  GeometryLib_ShiftInput(l_m.H, 800.0, 750.0, l_shifted);
  GeometryLib_ScaleAbout(l_m.H, 1.02, 0.97, 1000.0, 1500.0, l_scaled);
  GeometryModel l_sm = l_m, l_cm = l_m;
  std::memcpy(l_sm.H, l_shifted, sizeof l_shifted);
  std::memcpy(l_cm.H, l_scaled, sizeof l_scaled);
  for (double l_u : {0.0, 123.5, 1599.0})
    for (double l_v : {0.0, 1499.0}) {
      double l_x, l_y, l_sx, l_sy, l_cx, l_cy;
      // ShiftInput moves the origin of the output side: the shifted matrix at (800, 750) gives
      // what the original gives at (0, 0).
      GeometryLib_ApplyHomography(&l_m, l_u - 800.0, l_v - 750.0, &l_x, &l_y);
      GeometryLib_ApplyHomography(&l_sm, l_u, l_v, &l_sx, &l_sy);
      EXPECT_NEAR(l_sx, l_x, 1e-9);
      EXPECT_NEAR(l_sy, l_y, 1e-9);
      GeometryLib_ApplyHomography(&l_m, l_u, l_v, &l_x, &l_y);
      GeometryLib_ApplyHomography(&l_cm, l_u, l_v, &l_cx, &l_cy);
      // ScaleAbout acts on the raw side and keeps (1000, 1500) fixed. A raw x of 1100 becomes
      // 1102.
      EXPECT_NEAR(l_cx, 1000.0 + 1.02 * (l_x - 1000.0), 1e-9);
      EXPECT_NEAR(l_cy, 1500.0 + 0.97 * (l_y - 1500.0), 1e-9);
    }
  // The result may be written over the input.
  double l_inPlace[9];
  std::memcpy(l_inPlace, l_m.H, sizeof l_inPlace);
  GeometryLib_ShiftInput(l_inPlace, 800.0, 750.0, l_inPlace);
  EXPECT_EQ(std::memcmp(l_inPlace, l_shifted, sizeof l_inPlace), 0);
}

// The nine doubles of H fill bytes 0 to 71, k1 and k2 the next 16, and the four 32-bit fields
// start at 88, for 104 bytes in all.
TEST(GeometryPointModel, SerialisedLayoutIsLittleEndianFieldByField) {
  const GeometryModel l_m = ScannerLike();
  unsigned char l_bytes[GEOMETRY_MODEL_SIZE];
  GeometryLib_PackModel(&l_m, l_bytes);
  EXPECT_EQ(l_bytes[88], 3);     // offsetX
  EXPECT_EQ(l_bytes[92], 0xFE);  // offsetY = -2
  EXPECT_EQ(l_bytes[95], 0xFF);
  EXPECT_EQ(l_bytes[96] | (l_bytes[97] << 8), 2000);
  EXPECT_EQ(l_bytes[100] | (l_bytes[101] << 8), 3000);
  EXPECT_EQ(l_bytes[71], 0x3F);  // H8 = 1.0: 0x3FF0000000000000
  EXPECT_EQ(l_bytes[70], 0xF0);
  GeometryModel l_back;
  GeometryLib_UnpackModel(l_bytes, &l_back);
  // Comparing whole structs this way relies on GeometryModel having no padding bytes, since l_back
  // starts uninitialised.
  EXPECT_EQ(std::memcmp(&l_back, &l_m, sizeof l_m), 0);
  EXPECT_STREQ(GeometryLib_GetVersion(), "GeometryLib v1.3");
}

TEST(GeometryBorder, BoundingBoxOfTheMappedBorder) {
  // Identity shifted by (tx, ty). A minimum is rounded down (a negative whole number one less),
  // a maximum is truncated plus one and only a coordinate above it moves it again.
  struct Case {
    double tx, ty;
    int x, y, w, h;
    int minX, maxX, minY, maxY;
  } l_cases[] = {
      {10.25, 20.5, 0, 0, 50, 40, 10, 61, 20, 61},
      {-3.0, 0.0, 0, 0, 50, 40, -4, 48, 0, 40},
      {-2.5, -0.5, 4, 6, 10, 10, 1, 12, 5, 16},
      {0.0, 0.0, 10, 5, 0, 1, 10, 11, 5, 6},  // a lone point still gives both bounds
  };
  for (const Case& l_c : l_cases) {
    const double l_H[9] = {1, 0, l_c.tx, 0, 1, l_c.ty, 0, 0, 1};
    geometry_test::ModelBytes l_b(Model(l_H, 0.0, 0.0, 0, 0, 100, 80));
    int l_minX, l_maxX, l_minY, l_maxY;
    // The border includes x + w and y + h. With tx = 10.25 and w = 50 the last column maps to
    // 60.25, which truncates to 60 and gives 61; stopping at x + w - 1 would give 60.
    GeometryLib_MapBorder(&l_b.m_buffer, 100, 80, l_c.x, l_c.y, l_c.w, l_c.h, &l_minX, &l_maxX,
                          &l_minY, &l_maxY);
    EXPECT_EQ(l_minX, l_c.minX) << l_c.tx;
    EXPECT_EQ(l_maxX, l_c.maxX) << l_c.tx;
    EXPECT_EQ(l_minY, l_c.minY) << l_c.tx;
    EXPECT_EQ(l_maxY, l_c.maxY) << l_c.tx;
  }
}

TEST(GeometryBorder, RegionOfInterestEndsInsideTheRawImage) {
  struct Case {
    double tx, ty;
    uint16_t rect[4];
    int16_t roi[4];
  } l_cases[] = {
      {10.25, 20.5, {0, 0, 50, 40}, {10, 20, 52, 42}},
      // Starts left of the image: x 0, the full extent from the unclamped minimum.
      {-3.0, 0.0, {0, 0, 50, 40}, {0, 0, 53, 41}},
      // Runs past the right and bottom edges: capped at W - x and H - y.
      {60.0, 50.0, {0, 0, 50, 40}, {60, 50, 40, 30}},
      // Wider than the image and starting outside it.
      {-10.0, -10.0, {0, 0, 150, 100}, {0, 0, 100, 80}},
  };
  for (const Case& l_c : l_cases) {
    const double l_H[9] = {1, 0, l_c.tx, 0, 1, l_c.ty, 0, 0, 1};
    geometry_test::ModelBytes l_b(Model(l_H, 0.0, 0.0, 0, 0, 100, 80));
    const uint32_t l_raw[2] = {100, 80};
    int16_t l_roi[4] = {-1, -1, -1, -1};
    // The extent is max - min + 1 of the border box, so the first case gives 61 - 10 + 1 = 52. In
    // the second, the minimum -4 still counts towards 48 + 4 + 1 = 53, although x itself becomes
    // 0.
    ASSERT_EQ(GeometryLib_GetROI(&l_b.m_buffer, l_raw, l_c.rect, l_roi), 0);
    for (int l_i = 0; l_i < 4; ++l_i)
      EXPECT_EQ(l_roi[l_i], l_c.roi[l_i]) << l_c.tx << " field " << l_i;
    EXPECT_LE(l_roi[0] + l_roi[2], 100);
    EXPECT_LE(l_roi[1] + l_roi[3], 80);
  }
  geometry_test::ModelBytes l_b(ScannerLike());
  const uint32_t l_raw[2] = {2000, 3000};
  const uint16_t l_rect[4] = {0, 0, 10, 10};
  int16_t l_roi[4];
  // A plausible size does not make up for a null data pointer.
  BDS_Buffer l_empty = {104, nullptr};
  EXPECT_EQ(GeometryLib_GetROI(nullptr, l_raw, l_rect, l_roi), -1);
  EXPECT_EQ(GeometryLib_GetROI(&l_empty, l_raw, l_rect, l_roi), -1);
  EXPECT_EQ(GeometryLib_GetROI(&l_b.m_buffer, nullptr, l_rect, l_roi), -1);
  EXPECT_EQ(GeometryLib_GetROI(&l_b.m_buffer, l_raw, nullptr, l_roi), -1);
  EXPECT_EQ(GeometryLib_GetROI(&l_b.m_buffer, l_raw, l_rect, nullptr), -1);
}
