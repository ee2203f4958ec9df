// Reading the calibration block. Every length comes from outside and is checked against the
// block before it is used.
#include <stdlib.h>
#include <string.h>

#include "CalibrationLayout.h"
#include "CalibrationParameters.h"
#include "Crc.h"
#include "GeometryLib.h"
#include "LittleEndian.h"

namespace {

// Fields of 0x8000 and above turn negative, 0xFFFF becoming -1, so the range tests of the callers
// can reject them.
int16_t Signed16(const unsigned char* i_p) { return (int16_t)GeometryLE_Read16(i_p); }

// The check byte covers (extent - 4) bytes from offset 4; the extent must lie in the block.
int CheckByte(const unsigned char* i_block, int i_extent) {
  // The lower bound keeps the subtraction below from going negative and turning into a huge
  // unsigned length.
  if (i_extent < CALIB_OFF_RECORD1_END || i_extent > CALIBRATION_PARAMETERS_SIZE)
    return CALIBRATION_ERR_RECORD_LENGTH;
  unsigned char l_high = 0, l_low = 0;
  Crc16(i_block + CALIB_OFF_RECORD1_END, (unsigned)(i_extent - CALIB_OFF_RECORD1_END), &l_high,
        &l_low);
  // Only the high byte of the 16-bit CRC is stored in the block; the low byte is dropped.
  return l_high == i_block[CALIB_OFF_CHECK] ? 0 : CALIBRATION_ERR_TYPE_OR_CHECK;
}

int CheckMagic(const unsigned char* i_block) {
  // A null block is answered here with the magic code, before any reader touches its bytes.
  if (i_block == nullptr) return CALIBRATION_ERR_MAGIC;
  return GeometryLE_Read16(i_block + CALIB_OFF_MAGIC) == CALIBRATION_PARAMETERS_MAGIC
             ? 0
             : CALIBRATION_ERR_MAGIC;
}

}  // namespace

int CalibrationParameters_CheckGeometry(const unsigned char* i_block, int i_checkFrom,
                                        uint16_t* o_length) {
  int l_rc = CheckMagic(i_block);
  if (l_rc != 0) return l_rc;
  const int16_t l_length = Signed16(i_block + CALIB_OFF_RECORD1 + 2);
  // A model gives 104 + 10 = 114. The narrowing to 16 bits can wrap, as 32760 + 10 becomes -32766,
  // and the test for a positive end catches that.
  const int16_t l_end = (int16_t)(l_length + CALIB_OFF_PAYLOAD1);
  if (l_end <= 0 || l_end > CALIBRATION_PARAMETERS_SIZE) return CALIBRATION_ERR_RECORD_LENGTH;
  // Record 1 is a model, and a model has exactly one size.
  if (l_length != GEOMETRY_MODEL_SIZE) return CALIBRATION_ERR_PAYLOAD_LENGTH;
  if (GeometryLE_Read16(i_block + CALIB_OFF_RECORD1) != CALIBRATION_RECORD_GEOMETRY)
    return CALIBRATION_ERR_TYPE_OR_CHECK;
  // The length gives an extent of 114, so the check covers bytes 4 to 113, end field and record
  // header included. The end field is a free value from the block, which CheckByte bounds.
  const int l_extent = i_checkFrom == CALIBRATION_CHECK_FROM_END_FIELD
                           ? (int)GeometryLE_Read16(i_block + CALIB_OFF_RECORD1_END)
                           : (int)l_end;
  l_rc = CheckByte(i_block, l_extent);
  if (l_rc != 0) return l_rc;
  if (o_length != nullptr) *o_length = (uint16_t)l_length;
  return 0;
}

int CalibrationParameters_Unpack(const BDS_Buffer* i_block, BDS_Buffer* o_payload) {
  // Cleared before any test, so each failure leaves an empty payload that can be passed to free().
  if (o_payload != nullptr) {
    o_payload->m_data = nullptr;
    o_payload->m_size = 0;
  }
  if (i_block == nullptr || o_payload == nullptr) return CALIBRATION_ERR_MAGIC;
  uint16_t l_length = 0;
  // Only the data pointer is passed on, so it must be null or hold the whole block.
  const int l_rc = CalibrationParameters_CheckGeometry(i_block->m_data,
                                                       CALIBRATION_CHECK_FROM_LENGTH, &l_length);
  if (l_rc != 0) return l_rc;
  unsigned char* l_payload = (unsigned char*)malloc(l_length);
  // Running out of memory shares its code with a wrong payload length.
  if (l_payload == nullptr) return CALIBRATION_ERR_PAYLOAD_LENGTH;
  memcpy(l_payload, i_block->m_data + CALIB_OFF_PAYLOAD1, l_length);
  o_payload->m_data = l_payload;
  o_payload->m_size = l_length;
  return 0;
}

int CalibrationParameters_ReadBlackImageRecord(const unsigned char* i_block, int* o_width,
                                               int* o_height, unsigned char* o_grid,
                                               unsigned int i_gridCapacity,
                                               unsigned int* o_gridLength) {
  int l_rc = CheckMagic(i_block);
  if (l_rc != 0) return l_rc;
  const int l_length1 = Signed16(i_block + CALIB_OFF_RECORD1 + 2);
  // Record 2 starts where record 1's length says, at 114 behind a model, which puts the grid at
  // 122.
  const int l_at = CALIB_OFF_PAYLOAD1 + l_length1;
  // Record 2's header and size fields must lie inside the block before they are read.
  if (l_length1 < 0 ||
      l_at + CALIB_RECORD_HEADER + CALIB_BLACK_HEADER > CALIBRATION_PARAMETERS_SIZE)
    return CALIBRATION_ERR_RECORD_LENGTH;
  const int16_t l_length2 = Signed16(i_block + l_at + 2);
  // Lengths from 32764 up wrap to a negative size here and are refused as a bad record length.
  const int16_t l_recordSize = (int16_t)(l_length2 + CALIB_RECORD_HEADER);
  if (l_recordSize <= 0 || l_recordSize > CALIBRATION_PARAMETERS_SIZE)
    return CALIBRATION_ERR_RECORD_LENGTH;
  if (l_length2 <= 0 || l_length2 > 32763) return CALIBRATION_ERR_PAYLOAD_LENGTH;
  if (GeometryLE_Read16(i_block + l_at) != CALIBRATION_RECORD_BLACK_IMAGE)
    return CALIBRATION_ERR_TYPE_OR_CHECK;
  l_rc = CheckByte(i_block, GeometryLE_Read16(i_block + CALIB_OFF_RECORD1_END));
  if (l_rc != 0) return l_rc;
  // The earlier limit looked at the record's size alone, not at where it starts. From 114, the
  // longest payload that fits is 13382 bytes.
  if (l_at + CALIB_RECORD_HEADER + l_length2 > CALIBRATION_PARAMETERS_SIZE)
    return CALIBRATION_ERR_RECORD_LENGTH;
  // Without room for width and height, the grid size computed below would wrap to a huge unsigned
  // number.
  if (l_length2 < CALIB_BLACK_HEADER) return CALIBRATION_ERR_PAYLOAD_LENGTH;
  const uint16_t l_width = GeometryLE_Read16(i_block + l_at + 4);
  const uint16_t l_height = GeometryLE_Read16(i_block + l_at + 6);
  uint16_t l_gw, l_gh;
  CalibrationParameters_GridSize(l_width, l_height, &l_gw, &l_gh);
  const unsigned l_gridBytes = (unsigned)(l_length2 - CALIB_BLACK_HEADER);
  // For 1600 x 1500 the grid is 50 x 94, so exactly 4700 bytes must follow the size fields.
  if (l_gridBytes != (unsigned)l_gw * (unsigned)l_gh) return CALIBRATION_ERR_PAYLOAD_LENGTH;
  if (o_width != nullptr) *o_width = (int16_t)l_width;
  if (o_height != nullptr) *o_height = (int16_t)l_height;
  if (o_gridLength != nullptr) *o_gridLength = l_gridBytes;
  // A grid that is too large for the caller is left out while the result is still 0, so callers
  // must compare the returned length with their capacity.
  if (o_grid != nullptr && l_gridBytes <= i_gridCapacity)
    memcpy(o_grid, i_block + l_at + CALIB_RECORD_HEADER + CALIB_BLACK_HEADER, l_gridBytes);
  return 0;
}
