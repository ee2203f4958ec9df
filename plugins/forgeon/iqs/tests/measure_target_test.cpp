/*
 * Checks IQS_MeasureTarget on synthetic scans by comparing the returned byte block with values
 * worked out by hand. PrintedTarget lists the printed regions in millimetres; Scanner renders them
 * through a known mirrored, transposed and optionally turned mapping and packs the same mapping as
 * a homography, so its two halves have to stay in step. Measure runs the library on image and
 * model, and the Read helpers pick fields out of the block by offset. The last three tests pass
 * degenerate or extreme models with flat images and check that the block stays well formed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "GeometryLib.h"
#include "IQSCompliance.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Fields are little-endian. Starting at the highest byte and shifting left rebuilds the bits
// whatever the host's byte order, and memcpy reinterprets them without breaking the aliasing
// rules. i_off + 7 must lie inside the block.
double ReadDouble(const Bytes& i_b, int i_off) {
  uint64_t l_bits = 0;
  for (int l_i = 7; l_i >= 0; --l_i) l_bits = (l_bits << 8) | i_b[i_off + l_i];
  double l_v;
  memcpy(&l_v, &l_bits, 8);
  return l_v;
}

float ReadFloat(const Bytes& i_b, int i_off) {
  uint32_t l_bits = 0;
  for (int l_i = 3; l_i >= 0; --l_i) l_bits = (l_bits << 8) | i_b[i_off + l_i];
  float l_v;
  memcpy(&l_v, &l_bits, 4);
  return l_v;
}

// Assembles the value unsigned and casts last, so bytes FF FF FF FF give -1.
int ReadInt(const Bytes& i_b, int i_off) {
  uint32_t l_bits = 0;
  for (int l_i = 3; l_i >= 0; --l_i) l_bits = (l_bits << 8) | i_b[i_off + l_i];
  return (int)l_bits;
}

// x follows output u and y follows output v; PrintAt treats the bounds as inclusive.
struct Area {
  double x0, x1, y0, y1;  // millimetres of the output image
};

// The printed regions with their grey levels; bars and the reference patch are checkerboards of
// 3-pixel cells so that every raw row and column crosses both levels.
struct Print {
  Area m_area;
  int m_light, m_dark;  // equal for a uniform patch
};

// 0.3 mm is about 5.9 output pixels, so a region whose corners round slightly outwards still sees
// print and not the 128 background.
const double g_margin = 0.3;  // the print overlaps each region a little

// The order is two dark patches, four light ones, the reference patch at 220/30, then the bars.
std::vector<Print> PrintedTarget() {
  std::vector<Print> l_p = {
      {{11.14, 15.14, 63.60, 67.60}, 10, 10},   {{53.14, 60.14, 18.60, 25.60}, 21, 21},
      {{10.14, 16.64, 7.60, 14.10}, 240, 240},  {{64.64, 71.14, 7.60, 14.10}, 250, 250},
      {{64.64, 71.14, 62.10, 68.60}, 255, 255}, {{31.64, 37.64, 48.10, 54.10}, 245, 245},
      {{53.64, 59.64, 29.10, 38.10}, 220, 30}};
  const Area l_bars[36] = {
      {51.14, 59.64, 42.10, 45.60}, {56.64, 60.14, 48.60, 57.10}, {36.14, 44.64, 42.10, 45.60},
      {41.39, 44.89, 48.60, 57.10}, {21.14, 29.64, 42.10, 45.60}, {26.31, 29.81, 48.60, 57.10},
      {21.14, 29.64, 18.60, 22.10}, {26.27, 29.77, 24.60, 33.10}, {32.64, 36.64, 18.60, 20.10},
      {35.14, 36.64, 22.10, 26.10}, {39.64, 43.64, 18.60, 20.10}, {42.07, 43.57, 22.10, 26.10},
      {46.64, 50.64, 18.60, 20.10}, {49.14, 50.64, 22.10, 26.10}, {46.64, 50.64, 28.10, 29.60},
      {49.20, 50.70, 31.60, 35.60}, {39.64, 43.64, 28.10, 29.60}, {42.17, 43.67, 31.60, 35.60},
      {32.64, 36.64, 28.10, 29.60}, {35.19, 36.69, 31.60, 35.60}, {10.14, 14.14, 3.60, 5.10},
      {6.14, 7.64, 7.10, 11.10},    {67.14, 71.14, 3.60, 5.10},   {73.73, 75.23, 7.10, 11.10},
      {10.14, 14.14, 71.19, 72.69}, {6.14, 7.64, 65.10, 69.10},   {67.14, 71.14, 71.19, 72.69},
      {73.73, 75.23, 65.10, 69.10}, {33.64, 37.64, 3.60, 5.10},   {43.64, 45.14, 3.60, 7.60},
      {33.64, 37.64, 71.16, 72.66}, {43.64, 45.14, 68.60, 72.60}, {71.14, 75.14, 41.10, 42.60},
      {73.70, 75.20, 31.10, 35.10}, {6.14, 10.14, 41.10, 42.60},  {6.14, 7.64, 31.10, 35.10}};
  // The dark level rises from 40 to 110, so each bar region has its own contrast and a swapped
  // pair fails the test. The order of l_bars must match the order of the modulation fields in the
  // result.
  for (int l_k = 0; l_k < 36; ++l_k) l_p.push_back({l_bars[l_k], 200, 40 + 2 * l_k});
  return l_p;
}

// The output has 500 pixels per inch, hence 25.4 / 500 mm per pixel. The first matching print
// wins, and unprinted paper is 128.
int PrintAt(const std::vector<Print>& i_print, double i_u, double i_v) {
  const double l_x = i_u * 25.4 / 500.0, l_y = i_v * 25.4 / 500.0;
  for (const Print& l_p : i_print)
    if (l_x >= l_p.m_area.x0 - g_margin && l_x <= l_p.m_area.x1 + g_margin &&
        l_y >= l_p.m_area.y0 - g_margin && l_y <= l_p.m_area.y1 + g_margin) {
      // Cell parity picks the level: (1110, 700) lies in the reference patch, its cells are 370
      // and 233, and the odd sum 603 gives the light level 220.
      const bool l_cell = (((int)std::floor(i_u / 3) + (int)std::floor(i_v / 3)) & 1) != 0;
      return l_cell ? l_p.m_light : l_p.m_dark;
    }
  return 128;
}

// Output (u, v) -> raw (a - 1.3 v', b - 1.85 u') with (u', v') the output point turned by
// i_degrees about the output centre: mirrored and transposed like the scanner.
struct Scanner {
  // With no turn the output centre (800, 750) lands on raw (1985 - 975, 2990 - 1480) = (1010,
  // 1510), deliberately 10 pixels off the raw centre on both axes.
  double m_a = 1985.0, m_b = 2990.0, m_degrees = 0.0;
  int m_width = 2000, m_height = 3000;

  // Rotates about the output centre (800, 750). A sign of 1 gives the turn that Model encodes, and
  // -1 undoes it for Render.
  void Turn(double i_u, double i_v, double i_sign, double* o_u, double* o_v) const {
    const double l_t = i_sign * m_degrees * M_PI / 180.0;
    const double l_du = i_u - 800.0, l_dv = i_v - 750.0;
    *o_u = 800.0 + l_du * std::cos(l_t) - l_dv * std::sin(l_t);
    *o_v = 750.0 + l_du * std::sin(l_t) + l_dv * std::cos(l_t);
  }

  Bytes Model() const {
    // H maps (u, v) to the raw point of the turned point (an affine map).
    const double l_t = m_degrees * M_PI / 180.0, l_c = std::cos(l_t), l_s = std::sin(l_t);
    GeometryModel l_m{};
    // u' = 800 + c (u - 800) - s (v - 750); v' = 750 + s (u - 800) + c (v - 750)
    const double l_u0 = 800.0 - 800.0 * l_c + 750.0 * l_s, l_v0 = 750.0 - 800.0 * l_s - 750.0 * l_c;
    // Row-major: the first row gives raw x from v', the second raw y from u', and the constant
    // last row keeps the divisor at 1. At 0 degrees this reduces to x = a - 1.3 v and y = b - 1.85
    // u.
    const double l_h[9] = {-1.3 * l_s,  -1.3 * l_c, m_a - 1.3 * l_v0,
                           -1.85 * l_c, 1.85 * l_s, m_b - 1.85 * l_u0,
                           0.0,         0.0,        1.0};
    for (int l_i = 0; l_i < 9; ++l_i) l_m.H[l_i] = l_h[l_i];
    l_m.rawWidth = (uint32_t)m_width;
    l_m.rawHeight = (uint32_t)m_height;
    Bytes l_bytes(GEOMETRY_MODEL_SIZE);
    GeometryLib_PackModel(&l_m, l_bytes.data());
    return l_bytes;
  }

  // Walks the raw pixels and looks each one up in the output, the inverse of Model, so no raw
  // pixel is left unset as it could be when projecting forwards.
  Bytes Render() const {
    const std::vector<Print> l_print = PrintedTarget();
    Bytes l_img((size_t)m_width * m_height);
    for (int l_y = 0; l_y < m_height; ++l_y)
      for (int l_x = 0; l_x < m_width; ++l_x) {
        double l_u, l_v;
        // Undoes scale and mirroring first and the turn second, the reverse of the order in Model;
        // swapping them would shear the print.
        Turn((m_b - l_y) / 1.85, (m_a - l_x) / 1.3, -1.0, &l_u, &l_v);
        l_img[(size_t)l_y * m_width + l_x] = (unsigned char)PrintAt(l_print, l_u, l_v);
      }
    return l_img;
  }
};

// io_img must hold i_w * i_h bytes and is changed when marking is on. A failing return code is
// reported, but the block is still handed back.
Bytes Measure(Bytes* io_img, int i_w, int i_h, Bytes i_model, int i_marking = 0) {
  const BDS_Buffer l_model = {GEOMETRY_MODEL_SIZE, i_model.data()};
  // The 0xAA fill makes any reserved byte that the call leaves unwritten fail ExpectReservedZero.
  Bytes l_result(IQS_ANALYSIS_RESULT_SIZE, 0xAA);
  BDS_Buffer l_out = {0, l_result.data()};
  EXPECT_EQ(
      IQS_MeasureTarget(io_img->data(), (unsigned)i_w, (unsigned)i_h, &l_model, &l_out, i_marking),
      0);
  return l_result;
}

// The measured fields occupy bytes 16 to 331; everything around them must be zero.
void ExpectReservedZero(const Bytes& i_r) {
  for (int l_i = 0; l_i < 16; ++l_i) EXPECT_EQ(i_r[l_i], 0) << l_i;
  for (int l_i = 332; l_i < IQS_ANALYSIS_RESULT_SIZE; ++l_i) EXPECT_EQ(i_r[l_i], 0) << l_i;
}

TEST(IqsMeasurement, PrintedTargetGivesItsLevelsContrastsAndGeometry) {
  const Scanner l_scanner;
  Bytes l_img = l_scanner.Render();
  const Bytes l_before = l_img;
  const Bytes l_r = Measure(&l_img, l_scanner.m_width, l_scanner.m_height, l_scanner.Model());
  EXPECT_EQ(l_img, l_before) << "the image is only read";
  ExpectReservedZero(l_r);

  // Integer means are truncated: 15.5 becomes 15 here, and 247.5 becomes 247 for the light
  // patches.
  EXPECT_EQ(ReadInt(l_r, IQS_OFF_DARK_MEAN), (10 + 21) / 2);
  EXPECT_EQ(ReadInt(l_r, IQS_OFF_DARK_MAX), 21);
  EXPECT_EQ(ReadFloat(l_r, IQS_OFF_DARK_VARIANCE), 0.0f);
  EXPECT_EQ(ReadInt(l_r, IQS_OFF_DARK_MEAN_SPREAD), 11);
  EXPECT_EQ(ReadInt(l_r, IQS_OFF_LIGHT_MEAN), (240 + 250 + 255 + 245) / 4);
  EXPECT_EQ(ReadInt(l_r, IQS_OFF_LIGHT_MAX), 255);
  EXPECT_EQ(ReadFloat(l_r, IQS_OFF_LIGHT_VARIANCE), 0.0f);
  // One of the four light patches is entirely 255, so a quarter of the pixels is saturated.
  EXPECT_FLOAT_EQ(ReadFloat(l_r, IQS_OFF_LIGHT_SATURATION), 25.0f);
  EXPECT_EQ(ReadInt(l_r, IQS_OFF_LIGHT_MEAN_SPREAD), 15);
  EXPECT_EQ(ReadFloat(l_r, IQS_OFF_DARK_COLUMN_IMBALANCE), 0.0f);
  EXPECT_EQ(ReadFloat(l_r, IQS_OFF_LIGHT_COLUMN_IMBALANCE), 0.0f);
  EXPECT_FLOAT_EQ(ReadFloat(l_r, IQS_OFF_REFERENCE_LIGHT), 220.0f);
  EXPECT_FLOAT_EQ(ReadFloat(l_r, IQS_OFF_REFERENCE_DARK), 30.0f);
  // The reference contrast is 190 / 250 = 0.76, and bar contrasts are given as a percentage of it:
  // region 0 has 160 / 240, which gives about 87.7.
  const float l_e = (220.0f - 30.0f) / (220.0f + 30.0f);
  for (int l_k = 0; l_k < IQS_MODULATION_COUNT; ++l_k) {
    const float l_dark = 40.0f + 2 * l_k;
    EXPECT_NEAR(ReadFloat(l_r, IQS_OFF_MODULATION + 4 * l_k),
                (200.0f - l_dark) / (200.0f + l_dark) * 100.0f / l_e, 1e-3)
        << "bar region " << l_k;
  }

  // CM maps to (1010, 1510); BL and BR 1480 apart in y, TM and BM 1950 apart in x.
  EXPECT_DOUBLE_EQ(ReadDouble(l_r, IQS_OFF_CENTRE_OFFSET_X), 10.0);
  EXPECT_DOUBLE_EQ(ReadDouble(l_r, IQS_OFF_CENTRE_OFFSET_Y), 10.0);
  // Scales are raw pixels per output pixel: 1480 / 800 = 1.85 and 1950 / 1500 = 1.3.
  EXPECT_DOUBLE_EQ(ReadDouble(l_r, IQS_OFF_SCALE_BOTTOM), 1.85);
  EXPECT_DOUBLE_EQ(ReadDouble(l_r, IQS_OFF_SCALE_TOP), 1.85);
  EXPECT_DOUBLE_EQ(ReadDouble(l_r, IQS_OFF_SCALE_VERTICAL), 1.3);
  EXPECT_DOUBLE_EQ(ReadDouble(l_r, IQS_OFF_SCALE_HORIZONTAL), 1.85);
  EXPECT_DOUBLE_EQ(ReadDouble(l_r, IQS_OFF_KEYSTONE), 0.0);
  // Resolutions are the scales times 500: 1.85 gives 925 and 1.3 gives 650.
  EXPECT_DOUBLE_EQ(ReadDouble(l_r, IQS_OFF_RESOLUTION_TOP), 925.0);
  EXPECT_DOUBLE_EQ(ReadDouble(l_r, IQS_OFF_RESOLUTION_VERTICAL), 650.0);
  EXPECT_DOUBLE_EQ(ReadDouble(l_r, IQS_OFF_ANGLE_LEFT), 0.0);
  EXPECT_DOUBLE_EQ(ReadDouble(l_r, IQS_OFF_ANGLE_RIGHT), 0.0);
  EXPECT_DOUBLE_EQ(ReadDouble(l_r, IQS_OFF_ANGLE_RATIO), 0.0);
  EXPECT_DOUBLE_EQ(ReadDouble(l_r, IQS_OFF_ROTATION), 0.0);
}

TEST(IqsMeasurement, TurnedTargetGivesItsRotationAndMarksWhenAsked) {
  Scanner l_scanner;
  l_scanner.m_degrees = 1.5;
  Bytes l_img = l_scanner.Render();
  const Bytes l_before = l_img;
  const Bytes l_r = Measure(&l_img, l_scanner.m_width, l_scanner.m_height, l_scanner.Model(), 1);
  // Raw displacements of points 1378 output pixels apart along u: 1.3 sin t across, 1.85 cos t
  // along, so the measured angle is atan(1.3 / 1.85 tan t).
  const double l_expected = std::atan(1.3 / 1.85 * std::tan(1.5 * M_PI / 180.0)) * 180.0 / M_PI;
  // The expected angle is about 1.054 degrees, less than the 1.5 turned, because the raw axes have
  // different scales. The tolerance of 0.05 degrees is about two raw pixels over the 2549 spanned,
  // which leaves room for corners rounded to whole pixels.
  EXPECT_NEAR(ReadDouble(l_r, IQS_OFF_ROTATION), l_expected, 0.05);
  EXPECT_GT(ReadDouble(l_r, IQS_OFF_ANGLE_LEFT), 0.5);
  EXPECT_NE(l_img, l_before) << "marking draws into the image";
}

TEST(IqsMeasurement, IdentityModelMeasuresNothingAndKeepsTheBlockFinite) {
  const int l_w = 1600, l_h = 1500;
  Bytes l_img((size_t)l_w * l_h, 200);
  GeometryModel l_m{};
  // The identity neither mirrors nor transposes. Points the measurement expects apart in raw y
  // differ only in x, so the scales are 0 and the left angle is 90.
  l_m.H[0] = l_m.H[4] = l_m.H[8] = 1.0;
  l_m.rawWidth = l_w;
  l_m.rawHeight = l_h;
  Bytes l_model(GEOMETRY_MODEL_SIZE);
  GeometryLib_PackModel(&l_m, l_model.data());
  const Bytes l_r = Measure(&l_img, l_w, l_h, l_model);
  ExpectReservedZero(l_r);
  EXPECT_EQ(ReadDouble(l_r, IQS_OFF_CENTRE_OFFSET_X), 0.0);
  EXPECT_EQ(ReadDouble(l_r, IQS_OFF_CENTRE_OFFSET_Y), 0.0);
  EXPECT_EQ(ReadDouble(l_r, IQS_OFF_SCALE_TOP), 0.0);
  EXPECT_EQ(ReadDouble(l_r, IQS_OFF_SCALE_BOTTOM), 0.0);
  EXPECT_EQ(ReadDouble(l_r, IQS_OFF_KEYSTONE), 0.0);  // 0 / 0 reported as 0
  EXPECT_EQ(ReadDouble(l_r, IQS_OFF_ANGLE_LEFT), 90.0);
  // Regions of negative size: no pixel, so maxima 0 and no contrast.
  EXPECT_EQ(ReadInt(l_r, IQS_OFF_DARK_MAX), 0);
  EXPECT_EQ(ReadInt(l_r, IQS_OFF_LIGHT_MAX), 0);
  EXPECT_EQ(ReadInt(l_r, IQS_OFF_DARK_MEAN), 0);
  for (int l_k = 0; l_k < IQS_MODULATION_COUNT; ++l_k)
    EXPECT_EQ(ReadFloat(l_r, IQS_OFF_MODULATION + 4 * l_k), 0.0f);
  // Bytes 16 to 135 hold 15 doubles; a division by a zero scale would show up here as an infinity
  // or NaN.
  for (int l_off = 16; l_off < 136; l_off += 8) EXPECT_TRUE(std::isfinite(ReadDouble(l_r, l_off)));
}

// A pole of the homography between a patch's corners maps them to the two ends of the
// coordinate range: the located region is about 2^30 wide and of negative height. Every region
// the model makes here is negative or outside the image and measures nothing.
TEST(IqsMeasurement, PoleBetweenTheCornersOfARegionMeasuresNothing) {
  const int l_w = 59, l_h = 59;
  Bytes l_img((size_t)l_w * l_h, 128);
  GeometryModel l_m{};
  // The divisor is u - 258, and u = 258 is about 13.1 mm, inside the patch from 10.14 to 16.64 mm.
  // At u = 200 raw x is about 1.7e9 and at u = 327 about -1.4e9, so the corners swap sides.
  const double l_h9[9] = {0.0, 0.0, -1e11, 0.0, 0.0, 1e11, 1.0, 0.0, -258.0};
  for (int l_i = 0; l_i < 9; ++l_i) l_m.H[l_i] = l_h9[l_i];
  Bytes l_model(GEOMETRY_MODEL_SIZE);
  GeometryLib_PackModel(&l_m, l_model.data());
  // Marking draws from the same located regions, so both modes have to cope with these
  // coordinates.
  for (int l_marking : {0, 1}) {
    const Bytes l_r = Measure(&l_img, l_w, l_h, l_model, l_marking);
    ExpectReservedZero(l_r);
    EXPECT_EQ(ReadInt(l_r, IQS_OFF_DARK_MAX), 0);
    EXPECT_EQ(ReadInt(l_r, IQS_OFF_LIGHT_MAX), 0);
    EXPECT_EQ(ReadFloat(l_r, IQS_OFF_DARK_COLUMN_IMBALANCE), 0.0f);
    for (int l_k = 0; l_k < IQS_MODULATION_COUNT; ++l_k)
      EXPECT_EQ(ReadFloat(l_r, IQS_OFF_MODULATION + 4 * l_k), 0.0f);
  }
}

TEST(IqsMeasurement, ModelMappingFarOutsideStaysInsideTheImage) {
  const int l_w = 300, l_h = 200;
  Bytes l_img((size_t)l_w * l_h, 90);
  GeometryModel l_m{};
  // The divisor is 1e-9 (v + 1), so output (0, 0) maps to x = 1e24, far beyond any int. Only
  // success and the zero reserved bytes are checked, with marking on so that drawing is exercised
  // too.
  const double l_h9[9] = {-1e12, 3e11, 1e15, 2e11, -5e11, -1e15, 0.0, 1e-9, 1e-9};
  for (int l_i = 0; l_i < 9; ++l_i) l_m.H[l_i] = l_h9[l_i];
  Bytes l_model(GEOMETRY_MODEL_SIZE);
  GeometryLib_PackModel(&l_m, l_model.data());
  const Bytes l_r = Measure(&l_img, l_w, l_h, l_model, 1);
  ExpectReservedZero(l_r);
}

}  // namespace
