#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CalibrationParameters.h"
#include "Crc.h"
#include "geometry_test_models.h"

namespace {

using Block = std::vector<unsigned char>;

uint16_t Read16(const Block& i_b, int i_at) { return (uint16_t)(i_b[i_at] | (i_b[i_at + 1] << 8)); }
void Write16(Block& io_b, int i_at, uint16_t i_v) {
  io_b[i_at] = (unsigned char)i_v;
  io_b[i_at + 1] = (unsigned char)(i_v >> 8);
}

std::vector<unsigned char> Grid(uint16_t i_w, uint16_t i_h) {
  uint16_t l_gw, l_gh;
  CalibrationParameters_GridSize(i_w, i_h, &l_gw, &l_gh);
  std::vector<unsigned char> l_g((size_t)l_gw * l_gh);
  for (size_t l_i = 0; l_i < l_g.size(); ++l_i) l_g[l_i] = (unsigned char)(l_i * 7 + 3);
  return l_g;
}

Block Standard(uint16_t i_w = 1600, uint16_t i_h = 1500) {
  Block l_b(CALIBRATION_PARAMETERS_SIZE, 0xCC);
  EXPECT_EQ(CalibrationParameters_Init(l_b.data()), 0);
  geometry_test::ModelBytes l_model(geometry_test::ScannerLike());
  EXPECT_EQ(CalibrationParameters_WriteGeometry(l_b.data(), l_model.m_bytes, GEOMETRY_MODEL_SIZE),
            0);
  const std::vector<unsigned char> l_grid = Grid(i_w, i_h);
  EXPECT_EQ(CalibrationParameters_AppendBlackImage(l_b.data(), i_w, i_h, l_grid.data()), 0);
  return l_b;
}

// Reads record 1 both ways and record 2; each result is returned.
struct Reads {
  int m_unpack, m_endField, m_black;
};

Reads ReadAll(Block& io_b) {
  BDS_Buffer l_in = {CALIBRATION_PARAMETERS_SIZE, io_b.data()};
  BDS_Buffer l_out = {123, (unsigned char*)&l_in};
  Reads l_r;
  l_r.m_unpack = CalibrationParameters_Unpack(&l_in, &l_out);
  if (l_r.m_unpack == 0) {
    EXPECT_EQ(l_out.m_size, GEOMETRY_MODEL_SIZE);
    free(l_out.m_data);
  } else {
    EXPECT_EQ(l_out.m_data, nullptr);  // a refusal hands out nothing
  }
  l_r.m_endField =
      CalibrationParameters_CheckGeometry(io_b.data(), CALIBRATION_CHECK_FROM_END_FIELD, nullptr);
  int l_w = 0, l_h = 0;
  unsigned l_len = 0;
  std::vector<unsigned char> l_grid(CALIBRATION_PARAMETERS_SIZE);
  l_r.m_black = CalibrationParameters_ReadBlackImageRecord(io_b.data(), &l_w, &l_h, l_grid.data(),
                                                           (unsigned)l_grid.size(), &l_len);
  return l_r;
}

}  // namespace

TEST(GeometryCalibrationBlock, WrittenAndReadBackUnchanged) {
  Block l_b = Standard();
  EXPECT_EQ(Read16(l_b, 0), 777);
  EXPECT_EQ(Read16(l_b, 4), 114);
  EXPECT_EQ(Read16(l_b, 6), 1);
  EXPECT_EQ(Read16(l_b, 8), 104);
  EXPECT_EQ(l_b[3], 0);
  // 1600 x 1500: a 50 x 94 grid at 122 .. 4821, record length 4704, zero padding behind it.
  EXPECT_EQ(Read16(l_b, 114), 2);
  EXPECT_EQ(Read16(l_b, 116), 4704);
  EXPECT_EQ(Read16(l_b, 118), 1600);
  EXPECT_EQ(Read16(l_b, 120), 1500);
  for (size_t l_i = 4822; l_i < l_b.size(); ++l_i) ASSERT_EQ(l_b[l_i], 0) << l_i;

  BDS_Buffer l_in = {CALIBRATION_PARAMETERS_SIZE, l_b.data()};
  BDS_Buffer l_payload = {0, nullptr};
  ASSERT_EQ(CalibrationParameters_Unpack(&l_in, &l_payload), 0);
  geometry_test::ModelBytes l_model(geometry_test::ScannerLike());
  ASSERT_EQ(l_payload.m_size, GEOMETRY_MODEL_SIZE);
  EXPECT_EQ(std::memcmp(l_payload.m_data, l_model.m_bytes, GEOMETRY_MODEL_SIZE), 0);
  free(l_payload.m_data);

  int l_w = 0, l_h = 0;
  unsigned l_len = 0;
  std::vector<unsigned char> l_grid(4700, 0);
  ASSERT_EQ(CalibrationParameters_ReadBlackImageRecord(l_b.data(), &l_w, &l_h, l_grid.data(),
                                                       (unsigned)l_grid.size(), &l_len),
            0);
  EXPECT_EQ(l_w, 1600);
  EXPECT_EQ(l_h, 1500);
  EXPECT_EQ(l_len, 4700u);
  EXPECT_EQ(l_grid, Grid(1600, 1500));
  // A grid buffer that is too small is left alone; the length still tells the caller.
  std::vector<unsigned char> l_small(10, 0xEE);
  ASSERT_EQ(CalibrationParameters_ReadBlackImageRecord(l_b.data(), &l_w, &l_h, l_small.data(),
                                                       (unsigned)l_small.size(), &l_len),
            0);
  EXPECT_EQ(l_len, 4700u);
  EXPECT_EQ(l_small, std::vector<unsigned char>(10, 0xEE));
}

TEST(GeometryCalibrationBlock, AppendingTheBlackImageLeavesRecordOneAsItWas) {
  Block l_b(CALIBRATION_PARAMETERS_SIZE);
  CalibrationParameters_Init(l_b.data());
  geometry_test::ModelBytes l_model(geometry_test::ScannerLike());
  CalibrationParameters_WriteGeometry(l_b.data(), l_model.m_bytes, GEOMETRY_MODEL_SIZE);
  const Block l_before = l_b;
  unsigned char l_high = 0, l_low = 0;
  Crc16(l_b.data() + 4, 110, &l_high, &l_low);
  EXPECT_EQ(l_b[2], l_high);
  const std::vector<unsigned char> l_grid = Grid(33, 17);
  ASSERT_EQ(CalibrationParameters_AppendBlackImage(l_b.data(), 33, 17, l_grid.data()), 0);
  EXPECT_TRUE(std::equal(l_before.begin(), l_before.begin() + 114, l_b.begin()));
  EXPECT_EQ(Read16(l_b, 116), 2 * 2 + 4);  // 33 pixels are two blocks wide, 17 rows two high
  // Record 2 and padding bytes are not covered by the check byte.
  l_b[130] ^= 0xFF;
  l_b[5000] ^= 0xFF;
  const Reads l_r = ReadAll(l_b);
  EXPECT_EQ(l_r.m_unpack, 0);
  EXPECT_EQ(l_r.m_endField, 0);
}

TEST(GeometryCalibrationBlock, GridSizeRoundsUpToWholeBlocks) {
  struct Case {
    uint16_t w, h, gw, gh;
  } l_cases[] = {{32, 16, 1, 1},
                 {33, 17, 2, 2},
                 {1600, 1500, 50, 94},
                 {1, 1, 1, 1},
                 {65535, 65535, 2048, 4096}};
  for (const Case& l_c : l_cases) {
    uint16_t l_gw, l_gh;
    CalibrationParameters_GridSize(l_c.w, l_c.h, &l_gw, &l_gh);
    EXPECT_EQ(l_gw, l_c.gw) << l_c.w;
    EXPECT_EQ(l_gh, l_c.gh) << l_c.h;
  }
}

TEST(GeometryCalibrationBlock, ReaderRefusals) {
  // Record 2's reader finds it where record 1's length says; with a wrong length it reads model
  // bytes as a record header, and some of those cases give no code worth fixing in a test.
  // The end field is itself covered by the check byte, so a reader that takes the extent from
  // record 1's length sees a changed end field as a check-byte mismatch.
  constexpr int kAny = 1;
  struct Case {
    const char* what;
    void (*spoil)(Block&);
    Reads expect;
  } l_cases[] = {
      {"intact", [](Block&) {}, {0, 0, 0}},
      {"magic", [](Block& b) { b[0] = 8; }, {-1, -1, -1}},
      {"model length 100", [](Block& b) { Write16(b, 8, 100); }, {-4, -4, -4}},
      {"model length 0", [](Block& b) { Write16(b, 8, 0); }, {-4, -4, kAny}},
      {"negative model length", [](Block& b) { Write16(b, 8, 0xFFF0); }, {-2, -2, -2}},
      {"model length past the block", [](Block& b) { Write16(b, 8, 13491); }, {-2, -2, -2}},
      {"record 1 type", [](Block& b) { Write16(b, 6, 2); }, {-3, -3, -3}},
      {"model byte", [](Block& b) { b[40] ^= 0x5A; }, {-3, -3, -3}},
      {"end field below 4", [](Block& b) { Write16(b, 4, 3); }, {-3, -2, -2}},
      {"end field past the block", [](Block& b) { Write16(b, 4, 13501); }, {-3, -2, -2}},
      {"record 2 type", [](Block& b) { Write16(b, 114, 3); }, {0, 0, -3}},
      {"record 2 past the block", [](Block& b) { Write16(b, 116, 13400); }, {0, 0, -2}},
      {"record 2 length 0", [](Block& b) { Write16(b, 116, 0); }, {0, 0, -4}},
      {"grid shorter than the image", [](Block& b) { Write16(b, 116, 4703); }, {0, 0, -4}},
      {"width of another grid", [](Block& b) { Write16(b, 118, 1633); }, {0, 0, -4}},
  };
  for (const Case& l_c : l_cases) {
    Block l_b = Standard();
    l_c.spoil(l_b);
    const Reads l_r = ReadAll(l_b);
    EXPECT_EQ(l_r.m_unpack, l_c.expect.m_unpack) << l_c.what;
    EXPECT_EQ(l_r.m_endField, l_c.expect.m_endField) << l_c.what;
    if (l_c.expect.m_black != kAny) {
      EXPECT_EQ(l_r.m_black, l_c.expect.m_black) << l_c.what;
    }
  }
}

TEST(GeometryCalibrationBlock, MagicOnlyBlockIsRefusedAsAFailedFit) {
  Block l_b(CALIBRATION_PARAMETERS_SIZE, 0xAB);
  ASSERT_EQ(CalibrationParameters_Init(l_b.data()), 0);
  EXPECT_EQ(Read16(l_b, 0), 777);
  for (size_t l_i = 2; l_i < l_b.size(); ++l_i) ASSERT_EQ(l_b[l_i], 0);
  Reads l_r = ReadAll(l_b);
  EXPECT_EQ(l_r.m_unpack, -4);
  EXPECT_EQ(l_r.m_endField, -4);
  // Record 2 goes right behind the magic-only record area, at offset 10; the end field 0 gives
  // no check-byte extent, so the reader refuses it rather than run past the block.
  const std::vector<unsigned char> l_grid = Grid(64, 32);
  ASSERT_EQ(CalibrationParameters_AppendBlackImage(l_b.data(), 64, 32, l_grid.data()), 0);
  EXPECT_EQ(Read16(l_b, 10), 2);
  EXPECT_EQ(Read16(l_b, 12), 8);
  l_r = ReadAll(l_b);
  EXPECT_EQ(l_r.m_black, -2);
}

TEST(GeometryCalibrationBlock, WriterRefusesWhatDoesNotFit) {
  Block l_b = Standard(32, 16);
  const Block l_before = l_b;
  // At most 13378 grid bytes fit behind a standard record 1: 17 x 787 = 13379 do not,
  // 147 x 91 = 13377 do.
  std::vector<unsigned char> l_grid(16384, 1);
  EXPECT_EQ(CalibrationParameters_AppendBlackImage(l_b.data(), 32 * 17, 16 * 787, l_grid.data()),
            CALIBRATION_ERR_NO_ROOM);
  EXPECT_EQ(l_b, l_before);
  ASSERT_EQ(CalibrationParameters_AppendBlackImage(l_b.data(), 32 * 147, 16 * 91, l_grid.data()),
            0);
  EXPECT_EQ(ReadAll(l_b).m_black, 0);
  EXPECT_EQ(CalibrationParameters_WriteGeometry(l_b.data(), l_grid.data(), 13491),
            CALIBRATION_ERR_NO_ROOM);
  EXPECT_EQ(CalibrationParameters_WriteGeometry(nullptr, l_grid.data(), 104),
            CALIBRATION_ERR_ARGUMENT);
}
