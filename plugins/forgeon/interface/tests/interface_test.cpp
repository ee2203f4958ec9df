/*
 * Tests the plugin through its loaded library: exports, version text, region of interest, analysis
 * and uniformity. BlockWith packs a model, usually the mirrored one from Scanner, into a
 * well-formed calibration block, and the tests pass that block or damaged copies of it to the
 * slots. Two families of codes are told apart: those of the block reader, which come back as they
 * are, and argument errors, which arrive as -16001. Refusals are also checked for what they leave
 * in the caller's buffers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CalibrationParameters.h"
#include "GeometryLib.h"
#include "forgeon_library.h"

namespace {

using Bytes = std::vector<unsigned char>;
using forgeon_test::ForgeonLibrary;

TEST(ForgeonInterface, TableTypeVersionAndExports) {
  ForgeonLibrary l_lib;
  ASSERT_NE(l_lib.m_table, nullptr);
  EXPECT_EQ(l_lib.m_type, DLL_TYPE_IMS);
  EXPECT_EQ(l_lib.m_version, IMS_INTERFACE_VERSION);
  EXPECT_EQ(l_lib.m_count, 5);
  const char* l_slots[5] = {"BDS_IMS_ComputeDeviceCalibrationParameters",
                            "BDS_IMS_GetROIFromCalibrationParameters",
                            "BDS_IMS_VerifyIQSCompliance", "BDS_IMS_AnalyseImageForManufacturing",
                            "BDS_IMS_ComputeDeviceUniformityParameters"};
  // Each slot must hold the address of the export of the same name, which fixes the order of the
  // table as well as its content.
  for (int l_i = 0; l_i < 5; ++l_i)
    EXPECT_EQ(l_lib.m_table[l_i], dlsym(l_lib.m_handle, l_slots[l_i]));
  // The inner libraries stay hidden.
  for (const char* l_inner : {"Calibration_ComputeDeviceModel", "Segment_OtsuThreshold",
                              "GeometryLib_GetVersion", "IQS_MeasureTarget", "BlackImage_Reduce",
                              "CalibrationParameters_Unpack", "Calibration_FitHomography"})
    EXPECT_EQ(dlsym(l_lib.m_handle, l_inner), nullptr) << l_inner;

  // The version text has no slot in the table and is found by its exported name.
  auto l_version =
      reinterpret_cast<const char* (*)(void)>(dlsym(l_lib.m_handle, "BDS_IMS_GetVersionString"));
  ASSERT_NE(l_version, nullptr);
  EXPECT_STREQ(l_version(),
               "DLL Forgeon v2.5 - [GeometryLib v1.3, IQSCompliance library v1.1, BlackImage "
               "library v1.0]");
  // Compares pointers, not text: repeated calls return the same static buffer.
  EXPECT_EQ(l_version(), l_version());
  EXPECT_EQ(l_lib.Slot<BDS_IMS_VerifyIQSComplianceFunction>(IMS_SLOT_VERIFY_IQS_COMPLIANCE)(), 0);

  // A second getInterface gives the same table.
  auto l_get = reinterpret_cast<BDS_GetInterfaceFunction>(dlsym(l_lib.m_handle, "getInterface"));
  int l_type, l_ver, l_count;
  void** l_table = nullptr;
  EXPECT_EQ(l_get(&l_type, &l_ver, &l_table, &l_count), 0);
  EXPECT_EQ(l_table, l_lib.m_table);
}

// A standard block holding the given model as record 1.
Bytes BlockWith(const GeometryModel& i_model) {
  Bytes l_block(CALIBRATION_PARAMETERS_SIZE);
  // Init has to come first: it sets up the magic, and WriteGeometry then adds record 1 behind it.
  CalibrationParameters_Init(l_block.data());
  unsigned char l_payload[GEOMETRY_MODEL_SIZE];
  GeometryLib_PackModel(&i_model, l_payload);
  CalibrationParameters_WriteGeometry(l_block.data(), l_payload, GEOMETRY_MODEL_SIZE);
  return l_block;
}

// A transposed and mirrored model for a 2000 x 3000 raw image. Value initialisation leaves the
// fields not set here at zero, the radial terms among them.
GeometryModel Scanner() {
  GeometryModel l_m{};
  const double l_h[9] = {0.0, -1.3, 1985.0, -1.85, 0.0, 2990.0, 0.0, 0.0, 1.0};
  for (int l_i = 0; l_i < 9; ++l_i) l_m.H[l_i] = l_h[l_i];
  l_m.rawWidth = 2000;
  l_m.rawHeight = 3000;
  return l_m;
}

TEST(ForgeonInterface, RegionOfInterestAndItsRefusals) {
  ForgeonLibrary l_lib;
  ASSERT_NE(l_lib.m_table, nullptr);
  Bytes l_block = BlockWith(Scanner());
  BDS_Buffer l_buffer = {CALIBRATION_PARAMETERS_SIZE, l_block.data()};
  const uint32_t l_raw[2] = {2000, 3000};
  const uint16_t l_rect[4] = {0, 0, 1600, 1500};
  int16_t l_roi[4] = {0, 0, 0, 0};
  ASSERT_EQ(l_lib.Roi()(&l_buffer, l_raw, l_rect, l_roi), 0);
  // x = 1985 - 1.3 v over v in [0, 1500]: 35 to 1985 (box to 1986); y = 2990 - 1.85 u: 30 to
  // 2990 (box to 2991).
  EXPECT_EQ(l_roi[0], 35);
  EXPECT_EQ(l_roi[1], 30);
  // The box widths are 1986 - 35 = 1951 and 2991 - 30 = 2961, within the tolerance of one.
  EXPECT_NEAR(l_roi[2], 1952, 1);
  EXPECT_NEAR(l_roi[3], 2962, 1);

  Bytes l_magicOnly(CALIBRATION_PARAMETERS_SIZE);
  CalibrationParameters_Init(l_magicOnly.data());
  Bytes l_wrongMagic = l_block;
  // Turns the first magic byte 0x09 into 0x08.
  l_wrongMagic[0] ^= 1;
  Bytes l_badCheck = l_block;
  // Flips one bit inside record 1, which with its check takes up the first 114 bytes, so the
  // stored check no longer matches.
  l_badCheck[50] ^= 0x40;
  BDS_Buffer l_magicBuffer = {CALIBRATION_PARAMETERS_SIZE, l_magicOnly.data()};
  BDS_Buffer l_wrongBuffer = {CALIBRATION_PARAMETERS_SIZE, l_wrongMagic.data()};
  BDS_Buffer l_checkBuffer = {CALIBRATION_PARAMETERS_SIZE, l_badCheck.data()};
  // The data is complete and only the stated size is too small, so the size check alone must
  // refuse it.
  BDS_Buffer l_short = {100, l_block.data()};
  // Each case spoils one argument and keeps the others valid, so the expected code can be put down
  // to that argument.
  struct Case {
    const char* what;
    const BDS_Buffer* block;
    const uint32_t* raw;
    const uint16_t* rect;
    int16_t* roi;
    int result;
  } l_cases[] = {
      {"magic only", &l_magicBuffer, l_raw, l_rect, l_roi, CALIBRATION_ERR_PAYLOAD_LENGTH},
      {"wrong magic", &l_wrongBuffer, l_raw, l_rect, l_roi, CALIBRATION_ERR_MAGIC},
      {"check byte", &l_checkBuffer, l_raw, l_rect, l_roi, CALIBRATION_ERR_TYPE_OR_CHECK},
      {"short block", &l_short, l_raw, l_rect, l_roi, CALIBRATION_ERR_MAGIC},
      {"no block", nullptr, l_raw, l_rect, l_roi, CALIBRATION_ERR_MAGIC},
      {"no rectangle", &l_buffer, l_raw, nullptr, l_roi, -16001},
      {"no raw size", &l_buffer, nullptr, l_rect, l_roi, -16001},
      {"no result", &l_buffer, l_raw, l_rect, nullptr, -16001},
  };
  for (const Case& l_c : l_cases)
    EXPECT_EQ(l_lib.Roi()(l_c.block, l_c.raw, l_c.rect, l_c.roi), l_c.result) << l_c.what;
}

TEST(ForgeonInterface, AnalysisLendsOneClearedBlockAndMeasuresType1) {
  ForgeonLibrary l_lib;
  ASSERT_NE(l_lib.m_table, nullptr);
  Bytes l_block = BlockWith(Scanner());
  BDS_Buffer l_buffer = {CALIBRATION_PARAMETERS_SIZE, l_block.data()};
  // A uniform image without a target: the call still succeeds, and the scale checked below can
  // only come from the model.
  Bytes l_pixels((size_t)2000 * 3000, 200);
  BDS_Image l_image{};
  l_image.m_width = 2000;
  l_image.m_height = 3000;
  l_image.m_imageData = l_pixels.data();

  BDS_Buffer l_first = {0, nullptr};
  // The 77 goes to the unused parameter and must have no effect.
  ASSERT_EQ(l_lib.Analyse()(1, &l_image, &l_buffer, 77, &l_first), 0);
  ASSERT_NE(l_first.m_data, nullptr);
  EXPECT_EQ(l_first.m_size, 360);
  double l_scaleTop;
  memcpy(&l_scaleTop, l_first.m_data + 48, 8);
  EXPECT_DOUBLE_EQ(l_scaleTop, 1.85);
  // The slot measures without marking, so the image has to stay as it was.
  for (unsigned char l_v : l_pixels) ASSERT_EQ(l_v, 200);

  // Each case has its own copy of the block, so damaging one does not affect the next.
  struct Case {
    const char* what;
    int type;
    Bytes block;
    int result;
  } l_cases[] = {
      {"other type", 2, l_block, 0},
      {"wrong magic", 1,
       [&] {
         Bytes b = l_block;
         b[1] = 0;
         return b;
       }(),
       CALIBRATION_ERR_MAGIC},
      {"magic only", 1,
       [&] {
         Bytes b = l_block;
         // With bytes 8 and 9 zeroed, the reader gives the same code as for a block that never had
         // a record 1.
         b[8] = b[9] = 0;
         return b;
       }(),
       CALIBRATION_ERR_PAYLOAD_LENGTH},
  };
  for (Case& l_c : l_cases) {
    BDS_Buffer l_in = {CALIBRATION_PARAMETERS_SIZE, l_c.block.data()};
    BDS_Buffer l_out = {0, nullptr};
    EXPECT_EQ(l_lib.Analyse()(l_c.type, &l_image, &l_in, 0, &l_out), l_c.result) << l_c.what;
    // The same address as in the first call shows that one buffer is lent again. That call left a
    // scale of 1.85 in it, so the zeros checked below prove it is cleared each time, on refusals
    // too.
    EXPECT_EQ(l_out.m_data, l_first.m_data) << l_c.what;
    EXPECT_EQ(l_out.m_size, 360);
    for (int l_i = 0; l_i < 360; ++l_i) ASSERT_EQ(l_out.m_data[l_i], 0) << l_c.what << " " << l_i;
  }

  BDS_Image l_noPixels = l_image;
  l_noPixels.m_imageData = nullptr;
  BDS_Buffer l_out = {0, nullptr};
  // The block is valid here, so reading it succeeds and the refusal comes from the image check.
  EXPECT_EQ(l_lib.Analyse()(1, &l_noPixels, &l_buffer, 0, &l_out), -16001);
  EXPECT_EQ(l_lib.Analyse()(1, &l_image, &l_buffer, 0, nullptr), -16001);
}

TEST(ForgeonInterface, UniformityAppendsTheReducedBlackImage) {
  ForgeonLibrary l_lib;
  ASSERT_NE(l_lib.m_table, nullptr);
  // An untouched copy is kept for comparison, because the slot changes l_block in place.
  const Bytes l_standard = BlockWith(Scanner());
  Bytes l_block = l_standard;
  BDS_Buffer l_buffer = {CALIBRATION_PARAMETERS_SIZE, l_block.data()};
  Bytes l_black((size_t)1600 * 1500, 12);
  BDS_Image l_image{};
  l_image.m_width = 1600;
  l_image.m_height = 1500;
  l_image.m_imageData = l_black.data();
  ASSERT_EQ(l_lib.Uniformity()(&l_image, &l_buffer), 0);
  EXPECT_EQ(l_buffer.m_size, CALIBRATION_PARAMETERS_SIZE);
  EXPECT_EQ(memcmp(l_block.data(), l_standard.data(), 114), 0) << "record 1 and its check kept";
  int l_w = 0, l_h = 0;
  unsigned l_length = 0;
  // Sized for the expected grid, 50 x 94 = 4700 bytes; the reader is told this capacity and
  // returns the actual length separately.
  Bytes l_grid(50 * 94);
  ASSERT_EQ(CalibrationParameters_ReadBlackImageRecord(l_block.data(), &l_w, &l_h, l_grid.data(),
                                                       (unsigned)l_grid.size(), &l_length),
            0);
  EXPECT_EQ(l_w, 1600);
  EXPECT_EQ(l_h, 1500);
  EXPECT_EQ(l_length, 50u * 94u);
  // Reducing a uniform image of 12 must give 12 in each cell.
  for (unsigned char l_v : l_grid) ASSERT_EQ(l_v, 12);

  // A grid that cannot fit behind record 1 is refused and the block left alone.
  Bytes l_big((size_t)4000 * 2000, 12);
  BDS_Image l_bigImage = l_image;
  l_bigImage.m_width = 4000;
  l_bigImage.m_height = 2000;
  l_bigImage.m_imageData = l_big.data();
  // Taken after the successful call, so it includes the black image record, which the refusals
  // below must also preserve.
  Bytes l_before = l_block;
  EXPECT_EQ(l_lib.Uniformity()(&l_bigImage, &l_buffer), CALIBRATION_ERR_NO_ROOM);
  EXPECT_EQ(l_block, l_before);

  BDS_Image l_noPixels = l_image;
  l_noPixels.m_imageData = nullptr;
  // Below the full block size, so it is refused before the image is reduced.
  BDS_Buffer l_short = {13499, l_block.data()};
  EXPECT_EQ(l_lib.Uniformity()(&l_noPixels, &l_buffer), -16001);
  EXPECT_EQ(l_lib.Uniformity()(nullptr, &l_buffer), -16001);
  EXPECT_EQ(l_lib.Uniformity()(&l_image, nullptr), -16001);
  EXPECT_EQ(l_lib.Uniformity()(&l_image, &l_short), CALIBRATION_ERR_MAGIC);
  // One comparison covers the four refusals above, as they all share the same block memory or get
  // none.
  EXPECT_EQ(l_block, l_before);
}

}  // namespace
